/*
 * Models an SLE4428 card: 1024 memory bytes whose last three hold the error counter and PSC, with
 * a one-way protection flag per byte. handle checks the command, data and card type, powers the
 * card up if needed, and dispatches to one operation. verify sets accepted_, which writes require
 * and which each power change clears. Reads pass through visible, which hides the PSC.
 */
#include "sle4428.h"

#include <algorithm>
#include <bit>

#include "request.h"
#include "status.h"

namespace pexan::sim::cards {

namespace {
constexpr std::size_t kPscSize = 2;
}

Sle4428::Sle4428(const Setup& setup) {
    memory_.fill(0xFF);
    constexpr uint8_t head[] = {0x92, 0x23, 0x10, 0x91};
    std::copy(std::begin(head), std::end(head), memory_.begin());
    // Setup values go in unmasked, and every byte starts writable.
    memory_[kCounterAddress] = setup.error_counter;
    memory_[kPscAddress] = setup.psc[0];
    memory_[kPscAddress + 1] = setup.psc[1];
}

void Sle4428::power_on() {
    powered_ = true;
    accepted_ = false;
}

void Sle4428::power_off() {
    powered_ = false;
    accepted_ = false;
}

std::vector<uint8_t> Sle4428::snapshot() const {
    std::vector<uint8_t> out(memory_.begin(), memory_.end());
    // Appends 128 bytes after the 1024 memory bytes, 1152 in all. If only byte 10 is protected,
    // byte k=1 reads 0xFB, with bit 2 clear.
    for (std::size_t k = 0; k < kSize / 8; ++k) {
        uint8_t writable = 0;
        for (std::size_t j = 0; j < 8; ++j) {
            if (!protected_[8 * k + j]) writable = static_cast<uint8_t>(writable | (1u << j));
        }
        out.push_back(writable);
    }
    return out;
}

uint8_t Sle4428::visible(std::size_t address) const {
    // Only the two PSC bytes are hidden; the counter at 1021 always reads as stored.
    return (address >= kPscAddress && !accepted_) ? 0x00 : memory_[address];
}

Answer Sle4428::handle(uint8_t command, std::span<const uint8_t> data) {
    if (!is_card_command(command)) return {status::kUnknownCommand, {}};
    if (data.empty()) return {status::kBadRequest, {}};
    if (data[0] != kTypeCode) return {status::kWrongCardType, {}};
    // A request to an unpowered card powers it up first, and the card then starts without PSC
    // acceptance.
    if (!powered_) power_on();
    switch (command) {
    case 0x75: return write_memory(data, false);
    case 0x76: return read_memory(data);
    case 0x77: return write_memory(data, true);
    case 0x78: return read_protection(data);
    case 0x7A: return verify(data);
    case 0x7C: return read_security(data);
    default: return {status::kUnknownCommand, {}};
    }
}

Answer Sle4428::read_memory(std::span<const uint8_t> data) const {
    const auto request = parse_memory_request(data, false);
    if (!request || request->count > kMaxAnswerData) return {status::kBadRequest, {}};
    // The end is computed in size_t, so address 1020 with count 10 ends at 1030 and is refused.
    if (request->address + std::size_t{request->count} > kSize) return {status::kAddressRange, {}};
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < request->count; ++i) out.push_back(visible(request->address + i));
    return {status::kOk, std::move(out)};
}

Answer Sle4428::write_memory(std::span<const uint8_t> data, bool protect) {
    const auto request = parse_memory_request(data, true);
    if (!request) return {status::kBadRequest, {}};
    const std::size_t end = request->address + std::size_t{request->count};
    // With protection, the run must stop before 1021, so the counter and PSC never get a
    // protection flag. The range is checked before acceptance, so a bad range answers
    // kAddressRange even without a PSC.
    if (end > (protect ? kCounterAddress : kSize)) return {status::kAddressRange, {}};
    if (!accepted_) return {status::kWriteRefused, {}};
    bool suppressed = false;
    for (std::size_t i = 0; i < request->count; ++i) {
        const std::size_t address = request->address + i;
        const uint8_t value = request->bytes[i];
        if (protected_[address] || address == kCounterAddress) {
            // Giving a protected byte or the counter its current value is not a refusal; only an
            // asked-for change sets the flag.
            suppressed = suppressed || memory_[address] != value;
            continue;
        }
        memory_[address] = value;
        // Protection is set only on bytes actually written and is never cleared.
        if (protect) protected_[address] = true;
    }
    return {suppressed ? status::kWriteRefused : status::kOk, {}};
}

Answer Sle4428::read_protection(std::span<const uint8_t> data) const {
    const auto request = parse_memory_request(data, false);
    if (!request || 2u * request->count > kMaxAnswerData) return {status::kBadRequest, {}};
    if (request->address + std::size_t{request->count} > kSize) return {status::kAddressRange, {}};
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < request->count; ++i) {
        const std::size_t address = request->address + i;
        out.push_back(visible(address));
        out.push_back(protected_[address] ? 0x00 : 0x01);
    }
    return {status::kOk, std::move(out)};
}

Answer Sle4428::verify(std::span<const uint8_t> data) {
    const auto psc = parse_psc_request(data);
    if (!psc || psc->size() != kPscSize) return {status::kBadRequest, {}};
    uint8_t& counter = memory_[kCounterAddress];
    if (counter == 0) return {status::kCardLocked, {}};
    // The attempt is spent before the comparison; only a match gives it back.
    counter = static_cast<uint8_t>(counter & ~std::bit_floor(counter));
    if (!std::equal(psc->begin(), psc->end(), memory_.begin() + kPscAddress)) {
        accepted_ = false;
        return {status::kPscRefused, {}};
    }
    counter = 0xFF;
    accepted_ = true;
    return {status::kOk, {}};
}

Answer Sle4428::read_security(std::span<const uint8_t> data) const {
    if (!is_security_request(data)) return {status::kBadRequest, {}};
    return {status::kOk, {memory_[kCounterAddress], visible(kPscAddress), visible(kPscAddress + 1)}};
}

}  // namespace pexan::sim::cards
