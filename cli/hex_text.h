// Bytes as hex text and back, and the dump with addresses that `read`
// prints.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pexan::cli {

// Capital hex digits, no separators.
std::string to_hex(std::span<const uint8_t> bytes);

// Pairs of hex digits in either case; blanks between the pairs are allowed.
// nullopt for anything else, including an odd number of digits.
std::optional<std::vector<uint8_t>> parse_hex(const std::string& text);

// 16 bytes a line: the address (as wide as the highest one needs, at least
// four digits), the bytes in two groups of eight, and the printable
// characters:  "0010  A2 13 10 91 ...  |....|"
std::string hex_dump(std::span<const uint8_t> bytes, uint32_t first_address);

}  // namespace pexan::cli
