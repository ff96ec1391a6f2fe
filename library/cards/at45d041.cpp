/*
 * Reads and writes the AT45D041 flash card by page and offset through a Transport, and exports
 * these as C entry points. Each transfer first checks the range and the card's status byte. It
 * then sends one request per chunk from plan_at45_chunks: a six-byte header, followed by the
 * chunk's data for writes. The exported read folds failures into PEXAN_E_READ.
 */
#include "at45d041.h"

#include <array>
#include <cstring>

#include "card_ops.h"
#include "chunk_plan.h"
#include "frame_codec.h"
#include "pexan.h"

namespace pexan {
namespace {

// The status is read up to this many times before the card counts as absent.
constexpr int kStatusTries = 3;

// Type code, page, offset, count.
std::array<uint8_t, 6> chunk_request(const At45Chunk& chunk) {
    // Page and offset go out high byte first; the count fits in one byte.
    return {kTypeAt45d041,
            static_cast<uint8_t>(chunk.page >> 8),
            static_cast<uint8_t>(chunk.page & 0xFF),
            static_cast<uint8_t>(chunk.offset >> 8),
            static_cast<uint8_t>(chunk.offset & 0xFF),
            chunk.count};
}

// Range and status checks before a transfer; the status test's own code is
// not kept.
int16_t refuse_transfer(Transport& t, uint16_t page, uint16_t offset, int32_t length) {
    if (int16_t rc = at45_check_range(page, offset, length); rc != 0) return rc;
    // A failed status test, whatever its cause, is reported as PEXAN_E_RANGE.
    return at45_check_status(t) == 0 ? 0 : PEXAN_E_RANGE;
}

}  // namespace

int16_t at45_read_status(Transport& t, uint8_t* out, std::size_t* received) {
    const uint8_t request[1] = {kTypeAt45d041};
    std::size_t count = 0;
    const int16_t rc = t.exchange(kCmdAt45Status, request, std::span<uint8_t>(out, 1), count);
    if (rc == 0) *received = count;
    return rc;
}

int16_t at45_check_status(Transport& t) {
    for (int tries = kStatusTries; tries > 0; --tries) {
        uint8_t status = 0;
        std::size_t received = 0;
        if (int16_t rc = at45_read_status(t, &status, &received); rc != 0) return rc;
        // An empty answer ends the test at once, without another try.
        if (received == 0) return PEXAN_E_CARD_TEST;
        // 00 and FF are what an empty slot or an absent chip gives.
        if (status != 0x00 && status != 0xFF) return 0;
    }
    return PEXAN_E_CARD_TEST;
}

int16_t at45_check_range(uint16_t page, uint16_t offset, int32_t length) {
    if (page >= kAt45Pages) return PEXAN_E_RANGE;
    if (offset >= kAt45PageSize) return PEXAN_E_RANGE;
    // The bound runs from offset to the end of the last page, so at page kAt45Pages-1 and offset 0
    // at most one page fits.
    if (length > (kAt45Pages - page) * kAt45PageSize - offset) return PEXAN_E_RANGE;
    if (length <= 0) return PEXAN_E_RANGE;
    return 0;
}

int16_t at45_read(Transport& t, uint16_t page, uint16_t offset, int32_t length, uint8_t* out) {
    if (int16_t rc = refuse_transfer(t, page, offset, length); rc != 0) return rc;
    for (const At45Chunk& chunk : plan_at45_chunks(page, offset, length, kAt45ReadChunk)) {
        std::size_t received = 0;
        const int16_t rc = t.exchange(kCmdReadMemory, chunk_request(chunk),
                                      std::span<uint8_t>(out + chunk.position, chunk.count), received);
        if (rc != 0) return rc;
        // An answer of another size than asked fails as malformed; chunks read before it stay in
        // out.
        if (received != chunk.count) return frame::kMalformed;
    }
    return 0;
}

int16_t at45_write(Transport& t, uint16_t page, uint16_t offset, int32_t length, const uint8_t* data) {
    if (int16_t rc = refuse_transfer(t, page, offset, length); rc != 0) return rc;
    // One buffer sized for the largest chunk is reused, and each request sends only the header
    // plus that chunk's count.
    std::array<uint8_t, 6 + kAt45WriteChunk> request{};
    for (const At45Chunk& chunk : plan_at45_chunks(page, offset, length, kAt45WriteChunk)) {
        const auto head = chunk_request(chunk);
        std::memcpy(request.data(), head.data(), head.size());
        std::memcpy(request.data() + head.size(), data + chunk.position, chunk.count);
        const std::span<const uint8_t> part(request.data(), head.size() + chunk.count);
        // The first failing chunk ends the loop with its code, and later chunks are not sent.
        if (int16_t rc = exchange_discard(t, kCmdWriteMemory, part); rc != 0) return rc;
    }
    return 0;
}

}  // namespace pexan

using namespace pexan;

extern "C" {

PEXAN_API int16_t PEXAN_CALL read_45d041(int16_t, uint16_t page, uint16_t offset, int32_t length, uint8_t* out) {
    return fold_failure(at45_read(card_transport(), page, offset, length, out), PEXAN_E_READ);
}

PEXAN_API int16_t PEXAN_CALL write_45d041(int16_t, uint16_t page, uint16_t offset, int32_t length,
                                          const uint8_t* data) {
    // Unlike read_45d041, the code is not folded, so range and transport codes reach the caller.
    return at45_write(card_transport(), page, offset, length, data);
}

PEXAN_API int16_t PEXAN_CALL readreg_45d041(int16_t, uint8_t* out) {
    // Exactly the one status byte is copied; a longer answer is refused by
    // the one byte of room, so it can never run past the caller's byte.
    uint8_t status = 0;
    std::size_t received = 0;
    // A transport failure and an empty answer both give PEXAN_E_READ.
    if (at45_read_status(card_transport(), &status, &received) != 0 || received != 1) return PEXAN_E_READ;
    *out = status;
    return 0;
}

// Returns 0 for a card whose status is neither 00 nor FF.
PEXAN_API int16_t PEXAN_CALL check_45d041(int16_t) { return at45_check_status(card_transport()); }

}  // extern "C"
