/*
 * Turns card requests into the bus steps a reader makes for the 24Cxx family named by the
 * request's type code, and drives the EepromChip with them. The bus family comes from the request,
 * not from the chip, so mismatches show through the chip's own decoding. Powering up resets the
 * chip's counter and latches.
 */
#include "eeprom_card.h"

#include <algorithm>

#include "request.h"
#include "status.h"

namespace pexan::sim::cards {

EepromCard::EepromCard(const EepromGeometry& geometry, uint8_t fill) : chip_(geometry, fill) {}

void EepromCard::power_on() {
    powered_ = true;
    chip_.reset();
}

void EepromCard::power_off() { powered_ = false; }

Answer EepromCard::handle(uint8_t command, std::span<const uint8_t> data) {
    if (!is_card_command(command)) return {status::kUnknownCommand, {}};
    if (data.empty()) return {status::kBadRequest, {}};
    // The type code chooses how the bus is driven; the chip's own geometry is left to the chip.
    const EepromGeometry* bus = eeprom_geometry(data[0]);
    if (bus == nullptr) return {status::kWrongCardType, {}};
    if (!powered_) power_on();
    switch (command) {
    case 0x75: return write(*bus, data);
    case 0x76: return read(*bus, data);
    default: return {status::kUnknownCommand, {}};
    }
}

// START, the device byte for writing, the word address as family `bus`
// sends it.
void EepromCard::send_address(const EepromGeometry& bus, uint16_t address, bool reading) {
    const bool two_bytes = bus.address_bytes == 2;
    // For one-address-byte families, address bits 8-10 go into the device byte: address 0x1F3
    // gives block 1, device byte 0xA2, word byte 0xF3.
    const auto block = static_cast<uint8_t>(two_bytes ? 0 : (address >> 8) & 0x07);
    chip_.start();
    chip_.device(static_cast<uint8_t>(0xA0 | (block << 1)));
    if (two_bytes) chip_.write(static_cast<uint8_t>(address >> 8));
    chip_.write(static_cast<uint8_t>(address & 0xFF));
    if (reading) {
        chip_.start();
        chip_.device(static_cast<uint8_t>(0xA1 | (block << 1)));
    }
}

Answer EepromCard::read(const EepromGeometry& bus, std::span<const uint8_t> data) {
    const auto request = parse_memory_request(data, false);
    if (!request || request->count > kMaxAnswerData) return {status::kBadRequest, {}};
    std::vector<uint8_t> out;
    // Returns before any START, so a zero-byte read leaves the chip's counter untouched.
    if (request->count == 0) return {status::kOk, std::move(out)};
    send_address(bus, request->address, true);
    for (std::size_t i = 0; i < request->count; ++i) out.push_back(chip_.read());
    chip_.stop();
    return {status::kOk, std::move(out)};
}

Answer EepromCard::write(const EepromGeometry& bus, std::span<const uint8_t> data) {
    const auto request = parse_memory_request(data, true);
    if (!request) return {status::kBadRequest, {}};
    std::size_t done = 0;
    while (done < request->count) {
        // The cast wraps sums above 65535 back to low addresses.
        const auto address = static_cast<uint16_t>(request->address + done);
        // With 16-byte pages, address 0x1E leaves room 2, so a run of 5 goes as 2 bytes at 0x1E
        // and 3 at 0x20.
        const std::size_t room = bus.page - address % bus.page;
        const std::size_t piece = std::min(room, request->count - done);
        send_address(bus, address, false);
        for (std::size_t i = 0; i < piece; ++i) chip_.write(request->bytes[done + i]);
        chip_.stop();
        done += piece;
    }
    return {status::kOk, {}};
}

}  // namespace pexan::sim::cards
