/*
 * Models a 24Cxx EEPROM as a state machine driven by start, device, write, read and stop calls.
 * The phase set by the device byte decides whether written bytes are address, data or ignored, and
 * whether reads return cells. Data bytes are only latched and reach the cells when a stop ends a
 * write-addressed transfer. The family table maps type codes to geometries.
 */
#include "eeprom_chip.h"

namespace pexan::sim::cards {

namespace {
// Each entry: name, type code, capacity, address bytes, page size.
const EepromGeometry kFamilies[] = {
    {"24c01a", 0x01, 128, 1, 8},   {"24c02", 0x02, 256, 1, 8},    {"24c04", 0x03, 512, 1, 16},
    {"24c08", 0x04, 1024, 1, 16},  {"24c16", 0x05, 2048, 1, 16},  {"24c32", 0x06, 4096, 2, 32},
    {"24c64", 0x07, 8192, 2, 32},
};
}  // namespace

const EepromGeometry* eeprom_geometry(uint8_t type_code) {
    for (const auto& family : kFamilies) {
        if (family.type_code == type_code) return &family;
    }
    return nullptr;
}

EepromChip::EepromChip(const EepromGeometry& geometry, uint8_t fill)
    : geometry_(geometry), cells_(geometry.capacity, fill) {}

void EepromChip::reset() {
    phase_ = Phase::Idle;
    counter_ = 0;
    latched_.clear();
}

void EepromChip::start() {
    latched_.clear();  // no STOP: no write cycle
    phase_ = Phase::Idle;
}

void EepromChip::device(uint8_t address_byte) {
    if ((address_byte & 0xF0) != 0xA0) {  // not an EEPROM address: the chip stays off the bus
        phase_ = Phase::Idle;
        return;
    }
    if (address_byte & 0x01) {
        phase_ = Phase::Sending;
        return;
    }
    phase_ = Phase::Receiving;
    // The block bits are kept only for write-addressed transfers; read-addressed ones keep the
    // counter as it stands.
    block_ = (address_byte >> 1) & 0x07;
    address_bytes_seen_ = 0;
}

std::size_t EepromChip::next_in_page(std::size_t address) const {
    const std::size_t base = address - address % geometry_.page;
    // With 16-byte pages, address 0x2F gives base 0x20 and (0x30) % 16 = 0, so the next cell is
    // 0x20: a page write rolls over within its page.
    return base + (address + 1) % geometry_.page;
}

void EepromChip::write(uint8_t byte) {
    if (phase_ != Phase::Receiving) return;
    // Capacity is a power of two, so the mask drops address bits the chip lacks: on a 24c02 block
    // 1 with byte 0x10 gives 0x110 & 0xFF = 0x10.
    const std::size_t mask = geometry_.capacity - 1;
    if (address_bytes_seen_ < geometry_.address_bytes) {
        ++address_bytes_seen_;
        if (geometry_.address_bytes == 1) {
            counter_ = ((block_ << 8) | byte) & mask;
        } else if (address_bytes_seen_ == 1) {
            high_byte_ = byte;
        } else {
            counter_ = ((high_byte_ << 8) | byte) & mask;
        }
        return;
    }
    latched_.emplace_back(counter_, byte);
    counter_ = next_in_page(counter_);
}

uint8_t EepromChip::read() {
    if (phase_ != Phase::Sending) return 0xFF;  // nobody drives the line
    const uint8_t byte = cells_[counter_];
    // Unlike writes, reads advance across page boundaries and wrap only at the capacity.
    counter_ = (counter_ + 1) % geometry_.capacity;
    return byte;
}

void EepromChip::stop() {
    // A STOP after a read-addressed transfer discards nothing of value and stores nothing.
    if (phase_ == Phase::Receiving) {
        for (const auto& [address, byte] : latched_) cells_[address] = byte;
    }
    latched_.clear();
    phase_ = Phase::Idle;
}

}  // namespace pexan::sim::cards
