// The SLE4428 family: 1024 bytes, a protection bit per byte, a 2-byte PSC.
#pragma once

#include <cstdint>

#include "transport.h"

namespace pexan {

// 0 when the card's first four bytes read 92 23 10 91, else -10.
int16_t sle4428_check(Transport& t);

}  // namespace pexan
