// asc_hex on any text and count, against a plain model: the whole text
// upper-cased in place, bytes converted up to the first character that is
// not a hex digit, nothing written or read past what that allows. The text
// and the output sit in blocks of exactly their size, so that the address
// sanitizer sees any access beyond them. hex_asc must round-trip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pexan.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void check_asc_hex(const std::string& text, int32_t count) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::size_t room = count > 0 ? static_cast<std::size_t>(count) : 0;
    std::vector<uint8_t> expected(room, kUntouched);
    int16_t expected_rc = 0;
    for (std::size_t i = 0; i < room; ++i) {
        // upper.c_str()[upper.size()] is the terminator, itself no digit.
        const int high = digit(upper.c_str()[2 * i]);
        const int low = high < 0 ? -1 : digit(upper.c_str()[2 * i + 1]);
        if (high < 0 || low < 0) {
            expected_rc = -18;
            break;
        }
        expected[i] = static_cast<uint8_t>(high * 16 + low);
    }

    auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    auto out = std::make_unique<uint8_t[]>(room);
    std::memset(out.get(), kUntouched, room);

    FUZZ_CHECK(asc_hex(buffer.get(), out.get(), count) == expected_rc);
    FUZZ_CHECK(std::memcmp(buffer.get(), upper.c_str(), upper.size() + 1) == 0);
    FUZZ_CHECK(room == 0 || std::memcmp(out.get(), expected.data(), room) == 0);
}

void check_round_trip(const uint8_t* bytes, int32_t count) {
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    auto text = std::make_unique<char[]>(2 * n + 1);
    FUZZ_CHECK(hex_asc(bytes, text.get(), count) == 0);
    FUZZ_CHECK(text[2 * n] == '\0');
    for (std::size_t i = 0; i < 2 * n; ++i) FUZZ_CHECK(digit(text[i]) >= 0);
    auto back = std::make_unique<uint8_t[]>(n);
    FUZZ_CHECK(asc_hex(text.get(), back.get(), count) == 0);
    FUZZ_CHECK(n == 0 || std::memcmp(back.get(), bytes, n) == 0);
}

}  // namespace

// First byte: the count (-8 to 247). The rest, up to a zero byte: the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int32_t count = static_cast<int32_t>(data[0]) - 8;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const std::string text(rest, std::find(rest, rest + (size - 1), '\0'));
    check_asc_hex(text, count);
    check_round_trip(data + 1, static_cast<int32_t>(std::min<std::size_t>(size - 1, 300)) * (count < 0 ? -1 : 1));
    return 0;
}
