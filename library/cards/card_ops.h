// The generic card operations: each card request carries the family's type
// code first and goes out as one or more exchanges. Results: 0, the reader's
// status 1-255, a link code, or one of the refusals below (nothing sent).
#pragma once

#include <cstdint>

#include "transport.h"

namespace pexan {

// Type codes at the head of every card request.
constexpr uint8_t kType24c01a = 0x01;
constexpr uint8_t kType24c64 = 0x07;
constexpr uint8_t kTypeAt45d041 = 0x15;
constexpr uint8_t kTypeSle4428 = 0x23;
constexpr uint8_t kTypeSle4442 = 0x25;

// Card commands.
constexpr uint8_t kCmdWriteMemory = 0x75;
constexpr uint8_t kCmdReadMemory = 0x76;
constexpr uint8_t kCmdWriteProtection = 0x77;
constexpr uint8_t kCmdReadProtection = 0x78;
constexpr uint8_t kCmdChangePsc = 0x79;
constexpr uint8_t kCmdVerifyPsc = 0x7A;
constexpr uint8_t kCmdReadSecurity = 0x7C;

// Requests are cut so that a chunk's data part stays within 50 bytes and a
// read answer within 48, which one USB answer packet can carry.
constexpr uint16_t kReadChunk = 48;
constexpr uint16_t kWriteChunk = 44;
constexpr uint16_t kProtectionReadChunk = 24;  // SLE4428: two answer bytes per address

// The PSC request has room for this many bytes.
constexpr int16_t kMaxPscLength = 8;
// The SLE4442 protection memory covers 32 addresses; a protection read asks
// for at most that many bytes.
constexpr int16_t kSle4442ProtectionSize = 32;

// Refusals: -48 start address out of range for the family (or a type code
// the operation does not serve), -6 a length the operation cannot take
// (negative, or a bad SLE4442 protection length). An answer shorter than the
// operation asked for is malformed, -3, like one that is longer.

// `length` bytes from `address` into `destination` (room for `length`).
int16_t card_read_memory(Transport& t, uint8_t type, uint16_t address, int16_t length, uint8_t* destination);

// `length` bytes of `source` to `address`.
int16_t card_write_memory(Transport& t, uint8_t type, uint16_t address, int16_t length, const uint8_t* source);

// SLE4442: `length` bytes (0 to 32) of protection memory from its start;
// `address` is not used. SLE4428: data and protection of `length` addresses
// from `address`, two bytes per address (room for 2 x `length`).
int16_t card_read_protection(Transport& t, uint8_t type, uint16_t address, int16_t length, uint8_t* destination);

// SLE4442: protects `length` bytes from `address` (within 0-31), sending the
// bytes of `source` with them. SLE4428: writes them with protection.
int16_t card_write_protection(Transport& t, uint8_t type, uint16_t address, int16_t length, const uint8_t* source);

// Presents `length` (0 to 8) PSC bytes.
int16_t card_verify_psc(Transport& t, uint8_t type, int16_t length, const uint8_t* psc);

// Writes a new PSC of `length` (0 to 8) bytes: the change command on the
// SLE4442, an ordinary write at 1022 on the SLE4428.
int16_t card_change_psc(Transport& t, uint8_t type, int16_t length, const uint8_t* new_psc);

// The three PSC bytes of the security memory into `out`.
int16_t card_read_psc(Transport& t, uint8_t type, uint8_t* out);

// The number of set bits of the error counter byte into `out`.
int16_t card_read_error_counter(Transport& t, uint8_t type, int16_t* out);

// Exports report every failure as one code of their own.
constexpr int16_t fold_failure(int16_t result, int16_t code) { return result == 0 ? 0 : code; }

}  // namespace pexan
