// The SLE4442 family: 256 bytes, 32 protected bytes, a 3-byte PSC.
#pragma once

#include <cstdint>

#include "transport.h"

namespace pexan {

// 0 when the card's first four bytes read A2 13 10 91, else -10.
int16_t sle4442_check(Transport& t);

// Converts the first 2 x `length` hex digits of `text` (upper-cased in place)
// into `length` bytes of `out`; false when `length` is negative or above
// `limit`, or a digit is missing.
bool hex_text_to_bytes(char* text, int16_t length, uint8_t* out, int16_t limit);

}  // namespace pexan
