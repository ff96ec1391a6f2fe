// Reading and writing card memory in slices, with a progress bar on a
// terminal. Failures name the family, the address and the cause.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "card_families.h"

namespace pexan::cli {

// `length` bytes from `address`; the caller has checked the range.
std::vector<uint8_t> read_card(const CardFamily& family, int32_t address, int32_t length);

// `data` to `address`; the caller has checked the range.
void write_card(const CardFamily& family, int32_t address, std::span<const uint8_t> data);

// "0x0100" (or "page 12 offset 8" on the AT45D041), for messages.
std::string address_words(const CardFamily& family, int32_t address);

}  // namespace pexan::cli
