/*
 * Implements the reader's command set on top of a byte memory and a card slot. handle() answers
 * reader commands itself and passes card commands to the inserted card through card_request(),
 * which powers the card on first when needed and counts the requests for the feed. A rate change
 * stored in memory is only staged as pending by command 0x58, and apply_pending_rate() moves it
 * into line_rate_ once the transports have sent the answer.
 */
#include "reader.h"

#include <algorithm>

#include "status.h"

namespace pexan::sim {

namespace {
constexpr std::size_t kMemorySize = 4097 + 245;  // any address 0-4096 with a full write
constexpr uint16_t kRateCodeAddress = 0x0200;
}  // namespace

std::optional<int32_t> rate_for_code(uint8_t code) {
    // The code indexes the table: the default code 3 held at 0x0200 gives 9600, code 5 gives
    // 19200, and any code of 10 or more gives nullopt.
    static constexpr int32_t kRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200};
    if (code >= std::size(kRates)) return std::nullopt;
    return kRates[code];
}

Reader::Reader() : memory_(kMemorySize, 0) { memory_[kRateCodeAddress] = 3; }

void Reader::insert(std::unique_ptr<Card> card) {
    card_ = std::move(card);
    // The request count restarts with each inserted card.
    card_requests_ = 0;
}

std::unique_ptr<Card> Reader::remove() {
    if (card_) card_->power_off();
    card_requests_ = 0;
    return std::move(card_);
}

void Reader::lose_power() {
    if (card_) card_->power_off();
}

void Reader::apply_pending_rate() {
    if (pending_rate_) line_rate_ = *pending_rate_;
    pending_rate_.reset();
}

Answer Reader::card_request(uint8_t command, std::span<const uint8_t> data) {
    if (!card_) return {status::kNoCard, {}};
    ++card_requests_;
    if (!card_->powered()) card_->power_on();  // a fresh reset first
    return card_->handle(command, data);
}

Answer Reader::handle(uint8_t command, std::span<const uint8_t> data) {
    switch (command) {
    case 0x36:  // buzzer: two bytes of duration
        if (data.size() != 2) return {status::kBadRequest, {}};
        return {status::kOk, {}};
    case 0x38: {  // write the reader's memory: address low, high, count, bytes
        if (data.size() < 3) return {status::kBadRequest, {}};
        // The address is little-endian; for example, data 00 02 01 05 writes the single byte 5 at
        // 0x0200, so a following 0x58 stages 19200.
        const std::size_t address = data[0] | (data[1] << 8);
        const std::size_t count = data[2];
        // The byte count must match the data exactly and be non-zero; a range past the end of
        // memory answers kAddressRange without writing anything.
        if (data.size() != count + 3 || count == 0) return {status::kBadRequest, {}};
        if (address + count > memory_.size()) return {status::kAddressRange, {}};
        std::copy(data.begin() + 3, data.end(), memory_.begin() + static_cast<std::ptrdiff_t>(address));
        return {status::kOk, {}};
    }
    case 0x58: {  // take the stored rate; the answer still goes out at the old one
        if (!data.empty()) return {status::kBadRequest, {}};
        pending_rate_ = rate_for_code(memory_[kRateCodeAddress]);
        if (!pending_rate_) return {status::kBadRequest, {}};
        return {status::kOk, {}};
    }
    case 0x65:
        return {status::kOk, std::vector<uint8_t>(version_.begin(), version_.end())};
    case 0x71:
        if (!card_) return {status::kNoCard, {}};
        card_->power_off();
        card_->power_on();
        return {status::kOk, {}};
    case 0x72:
        if (card_) card_->power_off();
        return {status::kOk, {}};
    case 0x73:
        if (!card_) return {status::kNoCard, {}};
        remove();
        return {status::kOk, {}};
    case 0x74:
        return {card_ ? status::kOk : status::kNoCard, {}};
    case 0x75: case 0x76: case 0x77: case 0x78: case 0x79: case 0x7A: case 0x7C: case 0x7D:
        return card_request(command, data);
    default:
        return {status::kUnknownCommand, {}};
    }
}

}  // namespace pexan::sim
