/*
 * Turns a transfer into a list of requests without sending anything. plan_chunks steps a 16-bit
 * address in fixed sizes, and plan_at45_chunks steps a page-and-offset pair. Both record each
 * chunk's count and its distance into the caller's buffer.
 */
#include "chunk_plan.h"

namespace pexan {

std::vector<Chunk> plan_chunks(uint16_t address, int16_t length, uint16_t size) {
    std::vector<Chunk> plan;
    if (length < 0 || size == 0) return plan;
    int32_t remaining = length;
    uint16_t at = address;
    std::size_t offset = 0;
    // The do-while gives length 0 one count-0 chunk. Address 10, length 100 and size 48 give
    // (10,48,0), (58,48,48) and (106,4,96).
    do {
        const auto count = static_cast<uint16_t>(remaining > size ? size : remaining);
        plan.push_back({at, count, offset});
        remaining -= size;
        at = static_cast<uint16_t>(at + size);
        offset += size;
    } while (remaining > 0);
    return plan;
}

std::vector<At45Chunk> plan_at45_chunks(uint16_t page, uint16_t offset, int32_t length, uint8_t size) {
    std::vector<At45Chunk> plan;
    if (length <= 0 || size == 0) return plan;
    plan.reserve(static_cast<std::size_t>(length / size + 1));
    int32_t remaining = length;
    uint32_t at_page = page;
    uint32_t at_offset = offset;
    std::size_t position = 0;
    while (remaining > 0) {
        const auto count = static_cast<uint8_t>(remaining > size ? size : remaining);
        plan.push_back({static_cast<uint16_t>(at_page), static_cast<uint16_t>(at_offset), count, position});
        at_offset += size;
        // Page 5, offset 250 and size 48 move the next chunk to page 6, offset 34; a single chunk
        // is not split at the page end.
        if (at_offset >= kAt45PageSize) {
            ++at_page;
            at_offset -= kAt45PageSize;
        }
        remaining -= size;
        position += size;
    }
    return plan;
}

}  // namespace pexan
