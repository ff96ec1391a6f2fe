// Telling the family of the inserted card by running the family tests in a
// fixed order, the card powered down before each.
#pragma once

#include <cstdint>
#include <functional>

#include "transport.h"

namespace pexan {

// The family number of the first test that passes (0x33 SLE4428, 0x35
// SLE4442, 0x0B AT45D041, 7 to 1 for 24C64 to 24C01A), or 0 when none does.
// `power_off` runs before each test and once more when all have failed.
int16_t detect_card_type(Transport& t, const std::function<void()>& power_off);

}  // namespace pexan
