// EEPROM cards filled with a pattern, so that a byte landing on the wrong
// cell shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "card.h"
#include "sim_requests.h"
#include "status.h"

namespace pexan::sim::test {

inline uint8_t pattern(std::size_t address) {
    return static_cast<uint8_t>(address * 7 + (address >> 8) * 13 + 1);
}

struct EepromFamily {
    const char* name;
    uint8_t code;
    std::size_t capacity;
};
inline void PrintTo(const EepromFamily& f, std::ostream* os) { *os << f.name; }

inline const EepromFamily kEepromFamilies[] = {
    {"24c01a", 0x01, 128}, {"24c02", 0x02, 256},   {"24c04", 0x03, 512},   {"24c08", 0x04, 1024},
    {"24c16", 0x05, 2048}, {"24c32", 0x06, 4096}, {"24c64", 0x07, 8192},
};

// A powered card of `name` holding pattern() in every cell, written through
// the card's own type code.
inline std::unique_ptr<Card> patterned_card(const std::string& name, uint8_t code) {
    std::string error;
    auto card = make_card(name, &error);
    EXPECT_NE(card, nullptr) << error;
    const std::size_t capacity = card->snapshot().size();
    for (std::size_t at = 0; at < capacity; at += 44) {
        std::vector<uint8_t> chunk;
        for (std::size_t i = at; i < std::min(capacity, at + 44); ++i) chunk.push_back(pattern(i));
        EXPECT_EQ(card->handle(kWrite, memory_write(code, static_cast<unsigned>(at), chunk)).status, status::kOk);
    }
    std::vector<uint8_t> expected(capacity);
    for (std::size_t i = 0; i < capacity; ++i) expected[i] = pattern(i);
    EXPECT_EQ(card->snapshot(), expected);
    card->power_off();
    card->power_on();
    return card;
}

}  // namespace pexan::sim::test
