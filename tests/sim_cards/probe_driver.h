// The EEPROM capacity tests as the library runs them, one-byte reads (0x76)
// and writes (0x75) straight to a card model, so that their effect on each
// chip can be checked.
#pragma once

#include <cstdint>

#include "card.h"

namespace pexan::sim::test {

class ProbeDriver {
public:
    explicit ProbeDriver(Card& card) : card_(card) {}

    // The probe for size N (128 ... 8192): true when it passes.
    bool probe(unsigned size);
    // The family test for type code 0x01-0x07: 0 or -10.
    int check(uint8_t code);

private:
    bool read(uint8_t code, unsigned address, uint8_t* out);
    bool write(uint8_t code, unsigned address, uint8_t value);
    bool probe(unsigned size, bool guard_address_15);

    Card& card_;
    uint8_t guard_byte_ = 0;
};

}  // namespace pexan::sim::test
