/*
 * Models an SLE4442 card: 256 bytes of main memory, a 32-bit protection word over bytes 0-31, and
 * a security area kept outside main memory. handle validates the command, data and card type,
 * powers the card on if needed, and dispatches to one operation. verify sets accepted_, which
 * every write, protection change and PSC change requires and which each power-on or power-off
 * clears. Protection bits only go from set to clear, so a protected byte stays fixed for the
 * object's lifetime.
 */
#include "sle4442.h"

#include <algorithm>
#include <bit>

#include "request.h"
#include "status.h"

namespace pexan::sim::cards {

namespace {
constexpr std::size_t kMainSize = 256;
constexpr std::size_t kProtectedArea = 32;
constexpr std::size_t kProtectionBytes = 4;
constexpr std::size_t kPscSize = 3;
constexpr std::size_t kCardNumberAt = 36;

// A blank card as it leaves the factory: header, then the application
// identifier area, FF elsewhere.
std::array<uint8_t, kMainSize> blank_image() {
    std::array<uint8_t, kMainSize> image;
    image.fill(0xFF);
    constexpr uint8_t head[] = {0xA2, 0x13, 0x10, 0x91, 0xFF, 0xFF, 0x81, 0x15};
    constexpr uint8_t aid[] = {0xD2, 0x76, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), image.begin());
    // The identifier fills bytes 0x15-0x1A; the constructor may then put an 8-byte card number at
    // 36-43.
    std::copy(std::begin(aid), std::end(aid), image.begin() + 0x15);
    return image;
}
}  // namespace

Sle4442::Sle4442(const Setup& setup)
    : main_(blank_image()), error_counter_(setup.error_counter & 0x07), psc_(setup.psc) {
    if (setup.number) std::copy(setup.number->begin(), setup.number->end(), main_.begin() + kCardNumberAt);
}

void Sle4442::power_on() {
    powered_ = true;
    accepted_ = false;
}

void Sle4442::power_off() {
    powered_ = false;
    accepted_ = false;
}

std::vector<uint8_t> Sle4442::snapshot() const {
    std::vector<uint8_t> out(main_.begin(), main_.end());
    // Protection byte k holds bits 8k to 8k+7, with the lowest address in the lowest bit.
    for (std::size_t k = 0; k < kProtectionBytes; ++k) out.push_back(static_cast<uint8_t>(protection_ >> (8 * k)));
    out.push_back(error_counter_);
    out.insert(out.end(), psc_.begin(), psc_.end());
    return out;
}

bool Sle4442::is_protected(std::size_t address) const {
    // Bytes from 32 up have no protection bit and are always writable.
    return address < kProtectedArea && ((protection_ >> address) & 1u) == 0;
}

Answer Sle4442::handle(uint8_t command, std::span<const uint8_t> data) {
    if (!is_card_command(command)) return {status::kUnknownCommand, {}};
    if (data.empty()) return {status::kBadRequest, {}};
    if (data[0] != kTypeCode) return {status::kWrongCardType, {}};
    if (!powered_) power_on();
    switch (command) {
    case 0x75: return write_memory(data);
    case 0x76: return read_memory(data);
    case 0x77: return write_protection(data);
    case 0x78: return read_protection(data);
    case 0x79: return change_psc(data);
    case 0x7A: return verify(data);
    case 0x7C: return read_security(data);
    default: return {status::kUnknownCommand, {}};
    }
}

Answer Sle4442::read_memory(std::span<const uint8_t> data) const {
    const auto request = parse_memory_request(data, false);
    if (!request || request->count > kMaxAnswerData) return {status::kBadRequest, {}};
    if (request->address + std::size_t{request->count} > kMainSize) return {status::kAddressRange, {}};
    const auto first = main_.begin() + request->address;
    // There is no visibility filter here because the PSC is not in main_, so main-memory reads
    // show every byte.
    return {status::kOk, std::vector<uint8_t>(first, first + request->count)};
}

Answer Sle4442::write_memory(std::span<const uint8_t> data) {
    const auto request = parse_memory_request(data, true);
    if (!request) return {status::kBadRequest, {}};
    if (request->address + std::size_t{request->count} > kMainSize) return {status::kAddressRange, {}};
    if (!accepted_) return {status::kWriteRefused, {}};
    bool suppressed = false;
    for (std::size_t i = 0; i < request->count; ++i) {
        const std::size_t address = request->address + i;
        const uint8_t value = request->bytes[i];
        if (is_protected(address)) {
            suppressed = suppressed || main_[address] != value;
            continue;
        }
        main_[address] = value;
    }
    return {suppressed ? status::kWriteRefused : status::kOk, {}};
}

Answer Sle4442::read_protection(std::span<const uint8_t> data) const {
    // This request carries only the type, 0 and a 2-byte length, with no address. A length of 0
    // answers kOk with no data.
    if (data.size() != 4 || data[1] != 0) return {status::kBadRequest, {}};
    const std::size_t length = be16(data, 2);
    if (length > kProtectionBytes) return {status::kAddressRange, {}};
    std::vector<uint8_t> out;
    for (std::size_t k = 0; k < length; ++k) out.push_back(static_cast<uint8_t>(protection_ >> (8 * k)));
    return {status::kOk, std::move(out)};
}

Answer Sle4442::write_protection(std::span<const uint8_t> data) {
    const auto request = parse_memory_request(data, true);
    if (!request) return {status::kBadRequest, {}};
    // Bounding the run by 32 also keeps the shift in the loop below 32 bits.
    if (request->address + std::size_t{request->count} > kProtectedArea) return {status::kAddressRange, {}};
    if (!accepted_) return {status::kWriteRefused, {}};
    bool mismatch = false;
    for (std::size_t i = 0; i < request->count; ++i) {
        const std::size_t address = request->address + i;
        if (request->bytes[i] == main_[address]) {
            // A match clears the bit. Nothing sets it again, and a repeated match leaves it
            // cleared.
            protection_ &= ~(1u << address);
        } else {
            mismatch = true;
        }
    }
    return {mismatch ? status::kWriteRefused : status::kOk, {}};
}

Answer Sle4442::verify(std::span<const uint8_t> data) {
    const auto psc = parse_psc_request(data);
    if (!psc || psc->size() != kPscSize) return {status::kBadRequest, {}};
    if (error_counter_ == 0) return {status::kCardLocked, {}};
    // The attempt is spent before the comparison; only a match gives it back.
    error_counter_ = static_cast<uint8_t>(error_counter_ & ~std::bit_floor(error_counter_));
    if (!std::equal(psc->begin(), psc->end(), psc_.begin())) {
        accepted_ = false;
        return {status::kPscRefused, {}};
    }
    error_counter_ = 0x07;
    accepted_ = true;
    return {status::kOk, {}};
}

Answer Sle4442::change_psc(std::span<const uint8_t> data) {
    const auto psc = parse_psc_request(data);
    if (!psc || psc->size() != kPscSize) return {status::kBadRequest, {}};
    // Changing the PSC leaves the counter and the acceptance as they are.
    if (!accepted_) return {status::kWriteRefused, {}};
    std::copy(psc->begin(), psc->end(), psc_.begin());
    return {status::kOk, {}};
}

Answer Sle4442::read_security(std::span<const uint8_t> data) const {
    if (!is_security_request(data)) return {status::kBadRequest, {}};
    std::vector<uint8_t> out{error_counter_, 0, 0, 0};
    // Before acceptance the PSC bytes stay 0, so the answer is the counter followed by 00 00 00.
    if (accepted_) std::copy(psc_.begin(), psc_.end(), out.begin() + 1);
    return {status::kOk, std::move(out)};
}

}  // namespace pexan::sim::cards
