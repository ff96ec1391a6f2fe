/*
 * Converts PSC text into the three PscBytes through asc_hex, compares two PSC texts without regard
 * to letter case, zeroes buffers that held secrets, and reads the card's error counter for failure
 * messages. ErrorCounterText chains read_attempts and counter_text. An unreadable counter
 * therefore becomes an empty string rather than a number, and it never touches LastStatus.
 */
#include "psc.h"

#include <cctype>
#include <vector>

#include "pexan.h"

namespace cardtool {

namespace {

// Volatile so that the compiler keeps the stores to memory about to be freed.
void wipe(std::vector<char>& bytes) {
    volatile char* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = '\0';
}

}  // namespace

bool same_psc_text(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps std::toupper defined for bytes above 127, which a signed
        // char would pass as negative values.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::toupper(x) != std::toupper(y)) return false;
    }
    return true;
}

void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = '\0';
    secret.clear();
}

bool convert_psc(ProgramState& state, const std::string& text) {
    std::vector<char> copy(text.begin(), text.end());
    // asc_hex is handed a zero-terminated buffer, so the terminator goes on the copy and not on
    // the caller's text.
    copy.push_back('\0');
    state.LastStatus = asc_hex(copy.data(), state.PscBytes.data(), static_cast<int32_t>(state.PscBytes.size()));
    // The copy held a secret; do not leave it in freed memory.
    wipe(copy);
    return state.LastStatus == 0;
}

std::string ErrorCounterText(uint8_t reader_address) { return counter_text(read_attempts(reader_address)); }

std::optional<int16_t> read_attempts(uint8_t reader_address) {
    int16_t counter = 0;
    if (read_counter(reader_address, &counter) != 0) return std::nullopt;
    return counter;
}

std::string counter_text(std::optional<int16_t> attempts) {
    return attempts ? std::to_string(*attempts) : std::string();
}

}  // namespace cardtool
