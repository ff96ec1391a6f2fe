// The I2C EEPROM families 24C01A to 24C64 and their capacity tests. A card
// is of size N when a byte written at N - 1 reads back and does not show up
// at a lower address, while the same probe for 2N fails.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "transport.h"

namespace pexan {

// One capacity probe: the type code of the family of that size, the top
// address and the lower addresses a smaller card would wrap the top onto.
struct CapacityProbe {
    uint16_t size;
    uint8_t type;
    uint16_t top;
    uint8_t compare_count;
    std::array<uint16_t, 2> compare;
};

// The probe for `size` (128 to 8192, powers of two), or nullptr.
const CapacityProbe* find_probe(uint16_t size);

// The value written at the top: the first compare byte + 1 (the saved top
// byte + 1 when there is none), + 2 instead when + 1 would equal the second
// compare byte, so that it differs from what every compare address held.
uint8_t probe_value(const CapacityProbe& probe, uint8_t saved_top, std::span<const uint8_t> compare_bytes);

// Runs the probe for `size`: 0 when it passes, -10 when it fails. The top
// byte is written back whatever happens once it has been changed; when that
// write-back fails, *restore_failed (if given) is set, as the card may keep
// the probe's value there.
// `after_compare_reads`, when given, runs once the compare bytes are read and
// before anything is written; false ends the probe as failed.
int16_t eeprom_probe(Transport& t, uint16_t size, const std::function<bool()>& after_compare_reads = {},
                     bool* restore_failed = nullptr);

// The family test of type code 1 (24C01A) to 7 (24C64): 0 when the card is
// exactly that size, else -10. The cells a two-byte address reaches on a
// card with one-byte addresses are kept and written back (address 15 for
// the 24C16 test; 15 and 31 for the 24C32 and 24C64 tests).
int16_t eeprom_check(Transport& t, uint8_t type);

}  // namespace pexan
