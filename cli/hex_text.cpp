/*
 * Converts bytes to and from hex text and formats the dump that read prints; all output uses
 * capital digits from one table.
 */
#include "hex_text.h"

#include <cstdio>

namespace pexan::cli {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// A return of -1 marks a character that is not a hex digit.
int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string to_hex(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<std::vector<uint8_t>> parse_hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::size_t i = 0;
    // Blanks are skipped only between pairs, so "AB CD" gives AB CD, but "A B" fails because the
    // blank falls inside a pair; empty text gives an empty vector, not nullopt.
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return std::nullopt;
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string hex_dump(std::span<const uint8_t> bytes, uint32_t first_address) {
    // The address width is set by the last byte's address: 0x1FFF0 with 32 bytes ends at 0x2000F,
    // so the width grows from 4 to 5, and it never goes past 8.
    const uint32_t last = first_address + static_cast<uint32_t>(bytes.empty() ? 0 : bytes.size() - 1);
    int width = 4;
    while (width < 8 && (last >> (4 * width)) != 0) ++width;
    std::string out;
    for (std::size_t row = 0; row < bytes.size(); row += 16) {
        char address[16];
        std::snprintf(address, sizeof address, "%0*X", width, first_address + static_cast<uint32_t>(row));
        out += address;
        out += ' ';
        std::string chars;
        for (std::size_t k = 0; k < 16; ++k) {
            if (k == 8) out += ' ';
            if (row + k < bytes.size()) {
                const uint8_t b = bytes[row + k];
                out += ' ';
                out += kDigits[b >> 4];
                out += kDigits[b & 15];
                chars += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
            } else {
                out += "   ";
            }
        }
        out += "  |" + chars + "|\n";
    }
    return out;
}

}  // namespace pexan::cli
