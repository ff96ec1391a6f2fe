/*
 * Parses a decimal integer by hand, gathering digits in 64 bits so that overflow is caught before
 * narrowing to 32.
 */
#include "integer_text.h"

#include <cstddef>
#include <limits>

#include "platform_error.h"

namespace cardtool {

int32_t parse_integer(const std::string& text) {
    const auto fail = [&]() -> PlatformError {
        return PlatformError("'" + text + "' is not a valid integer value");
    };
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Empty text, blanks alone or a sign alone fail here; trailing blanks fail in the digit loop.
    if (i == text.size()) throw fail();
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw fail();
        value = value * 10 + (c - '0');
        // The bound is one past the largest int32_t so that -2147483648 parses: 2147483648 passes
        // here and is refused below only when it has no minus sign.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) throw fail();
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) throw fail();
    return static_cast<int32_t>(value);
}

}  // namespace cardtool
