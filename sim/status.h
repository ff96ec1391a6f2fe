// The simulated reader's own answer statuses, in one place. The library
// passes every non-zero status through uninterpreted; these are the values
// this simulator chose for its refusals.
#pragma once

#include <cstdint>

namespace pexan::sim::status {

constexpr uint8_t kOk = 0x00;
constexpr uint8_t kUnknownCommand = 0x01;  // command byte the reader doesn't know
constexpr uint8_t kBadRequest = 0x02;      // data part of the wrong length or layout
constexpr uint8_t kWrongCardType = 0x05;   // type code for another bus or family than the card's
constexpr uint8_t kPscRefused = 0x06;      // PSC compared unequal (one attempt used)
constexpr uint8_t kCardLocked = 0x07;      // no PSC attempts left
constexpr uint8_t kWriteRefused = 0x08;    // write did not take: no PSC accepted, or read-only card
constexpr uint8_t kAddressRange = 0x09;    // address beyond what the card decodes
constexpr uint8_t kNoCard = 0xF9;          // no card in the slot

}  // namespace pexan::sim::status
