/*
 * Implements the generic card operations on top of Transport. Each public call checks the type
 * code, the start address and the length first. It then builds requests from the type code, a
 * reserved zero and big-endian 16-bit fields, and sends them with t.exchange or exchange_discard.
 * Long memory transfers are cut by plan_chunks, and each chunk's answer or data sits at that
 * chunk's offset in the caller's buffer. The first failing exchange ends the operation with its
 * code, so chunks sent before it stay applied. SLE4442 protection and PSC requests go out as
 * single requests, while the SLE4428 reuses the chunked memory path.
 */
#include "card_ops.h"

#include <array>
#include <bit>
#include <cstring>

#include "chunk_plan.h"
#include "frame_codec.h"
#include "pexan.h"

namespace pexan {
namespace {

constexpr uint16_t kSle4442Top = 255;
constexpr uint16_t kSle4428Top = 1023;
constexpr uint16_t kSle4428PscAddress = 1022;
// Error counter byte, then the three SLE4442 PSC bytes.
constexpr std::size_t kSecurityMemorySize = 4;

// Big-endian: 1022 (0x03FE) is stored as 03 FE.
void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value & 0xFF);
}

// Only the SLE families have a start-address bound; EEPROM codes go unchecked.
bool start_out_of_range(uint8_t type, uint16_t address) {
    // Address 255 passes for an SLE4442 and 256 gives -48; the SLE4428 bound is 1023.
    if (type == kTypeSle4442) return address > kSle4442Top;
    if (type == kTypeSle4428) return address > kSle4428Top;
    return false;
}

// Type code, reserved 0, address, count.
std::array<uint8_t, 6> memory_request(uint8_t type, uint16_t address, uint16_t count) {
    // Address 300 with count 48 gives the bytes type, 00, 01 2C, 00 30.
    std::array<uint8_t, 6> request{type, 0, 0, 0, 0, 0};
    put16(&request[2], address);
    put16(&request[4], count);
    return request;
}

// Reads chunk by chunk; each answer must fill exactly its chunk's room of
// `unit` bytes per counted item, no more (the link refuses it) and no less.
int16_t read_chunked(Transport& t, uint8_t command, uint8_t type, uint16_t address, int16_t length,
                     uint16_t chunk_size, std::size_t unit, uint8_t* destination) {
    if (start_out_of_range(type, address)) return PEXAN_E_RANGE;
    // Zero passes this check, and plan_chunks then still gives one count-0 request that must be
    // answered with nothing.
    if (length < 0) return PEXAN_E_REFUSED_LENGTH;
    for (const Chunk& chunk : plan_chunks(address, length, chunk_size)) {
        const auto request = memory_request(type, chunk.address, chunk.count);
        // The unit is 2 for SLE4428 protection reads, so a 24-address chunk needs 48 answer bytes.
        const std::size_t room = chunk.count * unit;
        // A count-0 chunk gets an empty answer span, so its answer must carry no bytes.
        const std::span<uint8_t> answer =
            room ? std::span<uint8_t>(destination + chunk.offset * unit, room) : std::span<uint8_t>();
        std::size_t received = 0;
        if (int16_t rc = t.exchange(command, request, answer, received); rc != 0) return rc;
        // A short answer is as malformed as a long one, and bytes already placed in destination by
        // earlier chunks stay there.
        if (received != room) return frame::kMalformed;
    }
    return 0;
}

int16_t write_chunked(Transport& t, uint8_t command, uint8_t type, uint16_t address, int16_t length,
                      const uint8_t* source) {
    if (start_out_of_range(type, address)) return PEXAN_E_RANGE;
    if (length < 0) return PEXAN_E_REFUSED_LENGTH;
    // One buffer of 6 header bytes plus 44 data bytes serves every chunk; only its first 6 + count
    // bytes go out.
    std::array<uint8_t, 6 + kWriteChunk> request{};
    // Address 10 with length 100 gives chunks at 10, 54 and 98 with counts 44, 44 and 12, taken
    // from source offsets 0, 44 and 88.
    for (const Chunk& chunk : plan_chunks(address, length, kWriteChunk)) {
        const auto head = memory_request(type, chunk.address, chunk.count);
        std::memcpy(request.data(), head.data(), head.size());
        if (chunk.count) std::memcpy(request.data() + head.size(), source + chunk.offset, chunk.count);
        const std::span<const uint8_t> part(request.data(), head.size() + chunk.count);
        if (int16_t rc = exchange_discard(t, command, part); rc != 0) return rc;
    }
    return 0;
}

// Type code, reserved 0, PSC length, PSC bytes.
int16_t send_psc(Transport& t, uint8_t command, uint8_t type, int16_t length, const uint8_t* psc) {
    if (length < 0 || length > kMaxPscLength) return PEXAN_E_REFUSED_LENGTH;
    // The PSC room past `length` stays zero and is not sent, because the span ends at 4 + length.
    std::array<uint8_t, 4 + kMaxPscLength> request{type, 0};
    put16(&request[2], static_cast<uint16_t>(length));
    if (length) std::memcpy(&request[4], psc, static_cast<std::size_t>(length));
    return exchange_discard(t, command, std::span<const uint8_t>(request.data(), 4 + static_cast<std::size_t>(length)));
}

// The security memory: counter byte, then the PSC. Receives at most its four
// bytes and reports how many came.
int16_t read_security(Transport& t, uint8_t type, std::array<uint8_t, kSecurityMemorySize>& memory,
                      std::size_t& received) {
    const std::array<uint8_t, 2> request{type, 0};
    // memory is the answer span, so received never exceeds 4, and the callers decide how many
    // bytes they need.
    return t.exchange(kCmdReadSecurity, request, memory, received);
}

}  // namespace

int16_t card_read_memory(Transport& t, uint8_t type, uint16_t address, int16_t length, uint8_t* destination) {
    return read_chunked(t, kCmdReadMemory, type, address, length, kReadChunk, 1, destination);
}

int16_t card_write_memory(Transport& t, uint8_t type, uint16_t address, int16_t length, const uint8_t* source) {
    return write_chunked(t, kCmdWriteMemory, type, address, length, source);
}

int16_t card_read_protection(Transport& t, uint8_t type, uint16_t address, int16_t length, uint8_t* destination) {
    if (type == kTypeSle4428)
        return read_chunked(t, kCmdReadProtection, type, address, length, kProtectionReadChunk, 2, destination);
    if (type != kTypeSle4442) return PEXAN_E_RANGE;
    // The whole protection memory from its start; the caller's length bounds the answer.
    if (length < 0 || length > kSle4442ProtectionSize) return PEXAN_E_REFUSED_LENGTH;
    // There is no address field, so the read always starts at protection address 0; length 0 sends
    // 00 00 and expects an empty answer.
    std::array<uint8_t, 4> request{type, 0};
    put16(&request[2], static_cast<uint16_t>(length));
    const auto room = static_cast<std::size_t>(length);
    std::size_t received = 0;
    const int16_t rc =
        t.exchange(kCmdReadProtection, request, room ? std::span<uint8_t>(destination, room) : std::span<uint8_t>(),
                   received);
    if (rc != 0) return rc;
    return received == room ? 0 : frame::kMalformed;
}

int16_t card_write_protection(Transport& t, uint8_t type, uint16_t address, int16_t length, const uint8_t* source) {
    if (type == kTypeSle4428) return write_chunked(t, kCmdWriteProtection, type, address, length, source);
    if (type != kTypeSle4442) return PEXAN_E_RANGE;
    // The 32-byte protection area always fits one request.
    if (address >= kSle4442ProtectionSize) return PEXAN_E_RANGE;
    // At address 30 only lengths 1 and 2 pass, so header plus data always fits the 38-byte
    // request.
    if (length < 1 || length > kSle4442ProtectionSize - address) return PEXAN_E_REFUSED_LENGTH;
    const auto count = static_cast<uint16_t>(length);
    std::array<uint8_t, 6 + kSle4442ProtectionSize> request{};
    const auto head = memory_request(type, address, count);
    std::memcpy(request.data(), head.data(), head.size());
    std::memcpy(request.data() + head.size(), source, count);
    return exchange_discard(t, kCmdWriteProtection, std::span<const uint8_t>(request.data(), head.size() + count));
}

int16_t card_verify_psc(Transport& t, uint8_t type, int16_t length, const uint8_t* psc) {
    return send_psc(t, kCmdVerifyPsc, type, length, psc);
}

int16_t card_change_psc(Transport& t, uint8_t type, int16_t length, const uint8_t* new_psc) {
    if (type == kTypeSle4442) return send_psc(t, kCmdChangePsc, type, length, new_psc);
    if (type != kTypeSle4428) return PEXAN_E_RANGE;
    // The SLE4428 keeps its PSC in the last two bytes of ordinary memory.
    if (length < 0 || length > kMaxPscLength) return PEXAN_E_REFUSED_LENGTH;
    // The same 0-8 check as the SLE4442 path gives the same -6 refusal before the ordinary chunked
    // write runs.
    return card_write_memory(t, type, kSle4428PscAddress, length, new_psc);
}

int16_t card_read_psc(Transport& t, uint8_t type, uint8_t* out) {
    std::array<uint8_t, kSecurityMemorySize> memory{};
    std::size_t received = 0;
    if (int16_t rc = read_security(t, type, memory, received); rc != 0) return rc;
    // All four bytes must come; the PSC is memory[1] to memory[3].
    if (received != kSecurityMemorySize) return frame::kMalformed;
    std::memcpy(out, &memory[1], 3);
    return 0;
}

int16_t card_read_error_counter(Transport& t, uint8_t type, int16_t* out) {
    std::array<uint8_t, kSecurityMemorySize> memory{};
    std::size_t received = 0;
    if (int16_t rc = read_security(t, type, memory, received); rc != 0) return rc;
    // The counter byte alone is a whole answer; the PSC bytes may follow it.
    if (received < 1) return frame::kMalformed;
    *out = static_cast<int16_t>(std::popcount(memory[0]));
    return 0;
}

}  // namespace pexan
