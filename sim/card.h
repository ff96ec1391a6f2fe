// A simulated card in the reader's slot.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pexan::sim {

struct Answer {
    uint8_t status = 0;
    std::vector<uint8_t> data;
};

class Card {
public:
    virtual ~Card() = default;

    // Family name as the command line spells it: "sle4442", "sle4428",
    // "24c01a" ... "24c64", "at45d041".
    virtual std::string family() const = 0;

    // One card request: the command byte (0x75-0x7D) and the request's data
    // part exactly as the host sent it (type code first). The reader has
    // already powered the card up when it was off.
    virtual Answer handle(uint8_t command, std::span<const uint8_t> data) = 0;

    // Card supply. Powering off ends every per-session state (an accepted PSC).
    virtual void power_on() = 0;
    virtual void power_off() = 0;
    virtual bool powered() const = 0;

    // The whole stored content, for tests comparing before and after.
    virtual std::vector<uint8_t> snapshot() const = 0;
};

// Builds a card from a description such as "sle4442", "sle4442:psc=123456",
// "sle4442:psc=FFFFFF:attempts=1", "sle4442:locked", "sle4428:psc=1234",
// "24c02", "at45d041", "at45d041:answer=dead". Null with `error` set when the
// description is not understood.
std::unique_ptr<Card> make_card(const std::string& description, std::string* error);

}  // namespace pexan::sim
