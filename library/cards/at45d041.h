// The AT45D041 flash card: 2048 pages of 264 bytes, its own request layout
// (type code, page, offset, one-byte count) and a status register that tells
// whether a card answers at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport.h"

namespace pexan {

constexpr uint8_t kCmdAt45Status = 0x7D;
constexpr uint8_t kAt45ReadChunk = 48;
constexpr uint8_t kAt45WriteChunk = 44;

// Reads the status register. The answer carries at most one byte, which goes
// to *out; *received tells whether it came (0 or 1). A longer answer is
// malformed (-3). Returns 0, a reader status or a link code.
int16_t at45_read_status(Transport& t, uint8_t* out, std::size_t* received);

// Up to three status reads: 0 at the first status other than 00 and FF, -10
// after three of them, -10 at once for an answer without a status byte, and
// the first failing exchange's code as it is.
int16_t at45_check_status(Transport& t);

// 0, or -48 when the page (0-2047), the offset (0-263) or the length (1 up to
// the end of page 2047) is out of range, checked in that order.
int16_t at45_check_range(uint16_t page, uint16_t offset, int32_t length);

// Range check, status test (a failure refuses with -48), then the chunks.
// Returns 0, -48 or the first failing chunk's code; a read answer of another
// length than its chunk's count is malformed (-3).
int16_t at45_read(Transport& t, uint16_t page, uint16_t offset, int32_t length, uint8_t* out);
int16_t at45_write(Transport& t, uint16_t page, uint16_t offset, int32_t length, const uint8_t* data);

}  // namespace pexan
