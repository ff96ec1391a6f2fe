// Cutting a long transfer into the requests the reader takes, as plain data:
// which request goes to which address with which count, and where its bytes
// sit in the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pexan {

struct Chunk {
    uint16_t address;     // card address of the chunk (16-bit, wraps like the request field)
    uint16_t count;       // bytes (or addresses) in this request
    std::size_t offset;   // distance from the start of the transfer, in the same unit
    bool operator==(const Chunk&) const = default;
};

// Chunks of at most `size` for `length` units from `address`. A length of 0
// still gives one request with count 0; a negative length gives none (the
// callers refuse it before planning).
std::vector<Chunk> plan_chunks(uint16_t address, int16_t length, uint16_t size);

// The AT45D041 addresses by page and offset; a run continues from offset
// 263 of a page at offset 0 of the next.
constexpr uint16_t kAt45Pages = 2048;
constexpr uint16_t kAt45PageSize = 264;

struct At45Chunk {
    uint16_t page;
    uint16_t offset;
    uint8_t count;
    std::size_t position;  // bytes of the run before this chunk
    bool operator==(const At45Chunk&) const = default;
};

// Chunks of at most `size` (1 to 255) for `length` bytes from (page, offset),
// the offset within a page (0 to 263).
// A length of 0 or less gives none.
std::vector<At45Chunk> plan_at45_chunks(uint16_t page, uint16_t offset, int32_t length, uint8_t size);

}  // namespace pexan
