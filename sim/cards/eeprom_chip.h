// One I2C EEPROM of the 24Cxx line, seen from its two bus wires. The chip
// decodes what arrives by its own rules, whatever the master meant:
// - Device address 1010xxxR: the chip-select bits are not compared (a card
//   module has no address contacts and the chip is alone on the bus); the
//   24C04/08/16 take their low 1/2/3 of them as block-select bits (address
//   bits 8-10) on a write-addressed transfer. A read-addressed transfer
//   ignores them and reads from the address counter.
// - After a write-addressed device byte, the first byte (1-byte chips) or
//   the first two bytes (24C32/64, high byte first) are the word address;
//   address bits above the capacity are ignored. A 2-byte chip loads its
//   counter only when both bytes have arrived.
// - Every further byte is a data byte: it is latched for the counter's cell
//   and the counter's low bits advance within the page (8, 16 or 32 bytes),
//   so a page write rolls over to the start of its page.
// - STOP after data bytes starts the write cycle, which stores the latched
//   bytes (later ones win on the same cell). A START instead of STOP
//   discards them, but the counter keeps its advances: a random read whose
//   dummy write carried an extra byte reads from the cell after the word
//   address (within its page).
// - Reads run on through the whole memory, wrapping at the capacity.
// - The counter is 0 after power-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pexan::sim::cards {

struct EepromGeometry {
    std::string name;          // "24c01a" ... "24c64"
    uint8_t type_code;         // the family's own card type code
    std::size_t capacity;      // bytes, a power of two
    std::size_t address_bytes; // word address bytes after the device byte
    std::size_t page;          // page write size
};

// The seven families, by type code 0x01-0x07; null for any other code.
const EepromGeometry* eeprom_geometry(uint8_t type_code);

class EepromChip {
public:
    EepromChip(const EepromGeometry& geometry, uint8_t fill);

    void start();                     // START or repeated START
    void device(uint8_t address_byte); // the device address byte, R/W in bit 0
    void write(uint8_t byte);         // master to chip
    uint8_t read();                   // chip to master
    void stop();
    void reset();                     // power-up

    const EepromGeometry& geometry() const { return geometry_; }
    const std::vector<uint8_t>& cells() const { return cells_; }

private:
    enum class Phase { Idle, Receiving, Sending };

    std::size_t next_in_page(std::size_t address) const;

    EepromGeometry geometry_;
    std::vector<uint8_t> cells_;
    Phase phase_ = Phase::Idle;
    std::size_t block_ = 0;
    std::size_t address_bytes_seen_ = 0;
    std::size_t high_byte_ = 0;
    std::size_t counter_ = 0;
    std::vector<std::pair<std::size_t, uint8_t>> latched_;
};

}  // namespace pexan::sim::cards
