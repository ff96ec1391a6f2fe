/*
 * Checks the framing of card request data and returns views into the caller's buffer, valid only
 * while that buffer lives.
 */
#include "request.h"

namespace pexan::sim::cards {

std::optional<MemoryRequest> parse_memory_request(std::span<const uint8_t> data, bool with_data) {
    if (data.size() < 6 || data[1] != 0) return std::nullopt;
    MemoryRequest request;
    request.address = be16(data, 2);
    request.count = be16(data, 4);
    // A write of 3 bytes must total exactly 9 bytes and a read exactly 6, so any extra bytes are
    // refused.
    const std::size_t expected = with_data ? 6u + request.count : 6u;
    if (data.size() != expected) return std::nullopt;
    request.bytes = data.subspan(6);
    return request;
}

std::optional<std::span<const uint8_t>> parse_psc_request(std::span<const uint8_t> data) {
    if (data.size() < 4 || data[1] != 0) return std::nullopt;
    const std::size_t length = be16(data, 2);
    if (data.size() != 4 + length) return std::nullopt;
    return data.subspan(4);
}

}  // namespace pexan::sim::cards
