/*
 * Parses whole numbers typed on the command line, in decimal or 0x-prefixed hex, and checks them
 * against a range. number_option wraps parse_number and turns any rejection into a UsageError that
 * names the option and the allowed range.
 */
#include "numbers.h"

#include "failures.h"

namespace pexan::cli {

std::optional<int64_t> parse_number(const std::string& text) {
    std::size_t i = 0;
    int base = 10;
    // The prefix needs at least one character after it, so "0x" alone stays decimal and then fails
    // on the 'x'; "010" is read as ten.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    // Rejects empty text. No sign is accepted anywhere, so a negative number fails in the digit
    // loop.
    if (i >= text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Capping the value at 2^40 keeps value * base + digit far inside int64_t, so no long
        // input can overflow; for example, "0x1F" gives 31.
        if (value > (int64_t{1} << 40)) return std::nullopt;
    }
    return value;
}

int64_t number_option(const std::string& text, const std::string& option, int64_t low, int64_t high) {
    const auto value = parse_number(text);
    if (!value || *value < low || *value > high)
        throw UsageError(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         " (decimal, or hex with 0x), not '" + text + "'");
    return *value;
}

}  // namespace pexan::cli
