// A 24Cxx card in the reader. The reader does not know which chip is in the
// slot: for a request with type code c (0x01-0x07) it drives the bus the way
// family c needs, and the chip in the slot decodes that by its own rules
// (eeprom_chip.h). So a request for a larger family reaches the smaller
// chip's own cells, wrapped, and a two-address-byte request reaching a
// one-address-byte chip turns its low address byte into data.
//
// What the reader sends for code c, address a, count n:
// - device byte 1010 b2 b1 b0 R/W: the block bits are a's bits 8-10 for
//   codes 0x01-0x05 and 000 for 0x06-0x07 (whose chip-select pins a card
//   ties low);
// - word address: a's low byte for 0x01-0x05; a's high byte, then its low
//   byte, for 0x06-0x07;
// - read: random read (device W, word address, repeated START, device R,
//   n bytes, STOP). A read of 0 bytes touches no wire.
// - write: the run is cut at the page boundaries of family c (8 bytes for
//   0x01-0x02, 16 for 0x03-0x05, 32 for 0x06-0x07); each piece is one
//   transfer (device W, word address of the piece, its bytes, STOP), and the
//   reader waits for the write cycle before the next. From the host's side
//   a run written with the card's own code lands at consecutive addresses.
// Requests: the memory layout (type, 0, address, count [, data]); reads of
// more than 252 bytes are refused (kBadRequest). Only 0x75 and 0x76 exist
// for these cards; the other card commands with an EEPROM code answer
// kUnknownCommand. snapshot() is the chip's cells.
#pragma once

#include <cstdint>

#include "card.h"
#include "eeprom_chip.h"

namespace pexan::sim::cards {

class EepromCard final : public Card {
public:
    EepromCard(const EepromGeometry& geometry, uint8_t fill);

    std::string family() const override { return chip_.geometry().name; }
    Answer handle(uint8_t command, std::span<const uint8_t> data) override;
    void power_on() override;
    void power_off() override;
    bool powered() const override { return powered_; }
    std::vector<uint8_t> snapshot() const override { return chip_.cells(); }

private:
    Answer read(const EepromGeometry& bus, std::span<const uint8_t> data);
    Answer write(const EepromGeometry& bus, std::span<const uint8_t> data);
    void send_address(const EepromGeometry& bus, uint16_t address, bool reading);

    EepromChip chip_;
    bool powered_ = false;
};

}  // namespace pexan::sim::cards
