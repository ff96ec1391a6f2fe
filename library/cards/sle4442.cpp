/*
 * Gives SLE4442 cards their C exports: each one passes its arguments to a card_ops helper on
 * card_transport() with kTypeSle4442 and hands the result to fold_failure along with its own error
 * code. The leading int16_t argument is ignored by every export and is only passed on by the hex
 * variants. Those hex variants first turn text into bytes in a zeroed local array and then call
 * their byte counterpart. sle4442_check identifies the card by its leading header bytes.
 */
#include "sle4442.h"

#include <array>
#include <cstring>

#include "card_ops.h"
#include "pexan.h"

namespace pexan {
namespace {

constexpr uint8_t kHeader[4] = {0xA2, 0x13, 0x10, 0x91};
constexpr int16_t kMemorySize = 256;
constexpr int16_t kHexPscLimit = 6;

}  // namespace

int16_t sle4442_check(Transport& t) {
    uint8_t head[8];
    // Eight bytes are read but only the first four are compared; a failed read also counts as a
    // failed test.
    if (card_read_memory(t, kTypeSle4442, 0, 8, head) != 0) return PEXAN_E_CARD_TEST;
    return std::memcmp(head, kHeader, sizeof kHeader) == 0 ? 0 : PEXAN_E_CARD_TEST;
}

// The length is bounded before asc_hex runs, so it never writes past `out`; with a limit of 6, a
// length of 7 is refused.
bool hex_text_to_bytes(char* text, int16_t length, uint8_t* out, int16_t limit) {
    if (length < 0 || length > limit) return false;
    return asc_hex(text, out, length) == 0;
}

}  // namespace pexan

using namespace pexan;

extern "C" {

PEXAN_API int16_t PEXAN_CALL read_42(int16_t, uint16_t address, int16_t length, uint8_t* out) {
    return fold_failure(card_read_memory(card_transport(), kTypeSle4442, address, length, out), PEXAN_E_READ);
}

PEXAN_API int16_t PEXAN_CALL write_42(int16_t, uint16_t address, int16_t length, const uint8_t* data) {
    return fold_failure(card_write_memory(card_transport(), kTypeSle4442, address, length, data), PEXAN_E_WRITE);
}

PEXAN_API int16_t PEXAN_CALL write_42_hex(int16_t device, uint16_t address, int16_t length, char* text) {
    // The room matches kMemorySize, so a length above 256 fails with PEXAN_E_WRITE before any
    // exchange.
    std::array<uint8_t, kMemorySize> bytes{};
    if (!hex_text_to_bytes(text, length, bytes.data(), kMemorySize)) return PEXAN_E_WRITE;
    return write_42(device, address, length, bytes.data());
}

PEXAN_API int16_t PEXAN_CALL readp_42(int16_t, int16_t length, uint8_t* out) {
    return fold_failure(card_read_protection(card_transport(), kTypeSle4442, 0, length, out), PEXAN_E_READ);
}

PEXAN_API int16_t PEXAN_CALL writep_42(int16_t, uint16_t address, int16_t length, const uint8_t* data) {
    return fold_failure(card_write_protection(card_transport(), kTypeSle4442, address, length, data), PEXAN_E_WRITE);
}

PEXAN_API int16_t PEXAN_CALL comp_key(int16_t, int16_t length, const uint8_t* psc) {
    return fold_failure(card_verify_psc(card_transport(), kTypeSle4442, length, psc), PEXAN_E_PSC);
}

PEXAN_API int16_t PEXAN_CALL comp_key_hex(int16_t device, int16_t length, char* text) {
    // Six bytes of room bound the hex PSC; whether a given length is accepted is left to
    // card_verify_psc.
    std::array<uint8_t, kHexPscLimit> psc{};
    if (!hex_text_to_bytes(text, length, psc.data(), kHexPscLimit)) return PEXAN_E_PSC;
    return comp_key(device, length, psc.data());
}

PEXAN_API int16_t PEXAN_CALL modify_key(int16_t, int16_t length, const uint8_t* new_psc) {
    return fold_failure(card_change_psc(card_transport(), kTypeSle4442, length, new_psc), PEXAN_E_WRITE);
}

PEXAN_API int16_t PEXAN_CALL modify_key_hex(int16_t device, int16_t length, char* text) {
    std::array<uint8_t, kHexPscLimit> psc{};
    if (!hex_text_to_bytes(text, length, psc.data(), kHexPscLimit)) return PEXAN_E_WRITE;
    return modify_key(device, length, psc.data());
}

PEXAN_API int16_t PEXAN_CALL read_key(int16_t, int16_t, uint8_t* out) {
    return fold_failure(card_read_psc(card_transport(), kTypeSle4442, out), PEXAN_E_READ);
}

PEXAN_API int16_t PEXAN_CALL read_counter(int16_t, int16_t* out) {
    return fold_failure(card_read_error_counter(card_transport(), kTypeSle4442, out), PEXAN_E_READ);
}

// The check result is returned as is, not through fold_failure.
PEXAN_API int16_t PEXAN_CALL check_42(int16_t) { return sle4442_check(card_transport()); }

}  // extern "C"
