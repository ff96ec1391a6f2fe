// Request parsing shared by the card models. Every card request's data part
// starts with the card type code; 16-bit numbers are sent high byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pexan::sim::cards {

// An answer must fit one serial answer frame.
constexpr std::size_t kMaxAnswerData = 252;

inline uint16_t be16(std::span<const uint8_t> data, std::size_t at) {
    return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

// Card commands the reader forwards to the card.
inline bool is_card_command(uint8_t command) {
    return (command >= 0x75 && command <= 0x7A) || command == 0x7C || command == 0x7D;
}

// Type, 0, address hi/lo, count hi/lo, then `count` data bytes when
// `with_data` (a write) and nothing more otherwise.
struct MemoryRequest {
    uint16_t address = 0;
    uint16_t count = 0;
    std::span<const uint8_t> bytes;
};
std::optional<MemoryRequest> parse_memory_request(std::span<const uint8_t> data, bool with_data);

// Type, 0, length hi/lo, then exactly that many PSC bytes.
std::optional<std::span<const uint8_t>> parse_psc_request(std::span<const uint8_t> data);

// Type, 0 and nothing else.
inline bool is_security_request(std::span<const uint8_t> data) {
    return data.size() == 2 && data[1] == 0;
}

}  // namespace pexan::sim::cards
