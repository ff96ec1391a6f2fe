/*
 * Provides the SLE4428 card test and the C exports for that family, each a thin call into the
 * generic card operations with type code 0x23 on card_transport(). Every export folds any nonzero
 * result into one code: PEXAN_E_READ for reads, PEXAN_E_WRITE for writes and PSC changes, and
 * PEXAN_E_PSC for verification.
 */
#include "sle4428.h"

#include <cstring>

#include "card_ops.h"
#include "pexan.h"

namespace pexan {
namespace {

// These are the first four memory bytes a card must show for sle4428_check to pass.
constexpr uint8_t kHeader[4] = {0x92, 0x23, 0x10, 0x91};
// The PSC lives in ordinary memory, so read_key28 reads it with a plain memory read.
constexpr uint16_t kPscAddress = 1022;
constexpr int16_t kPscLength = 2;

}  // namespace

int16_t sle4428_check(Transport& t) {
    uint8_t head[4];
    // A failed read and a header mismatch both give -10, with nothing telling them apart.
    if (card_read_memory(t, kTypeSle4428, 0, 4, head) != 0) return PEXAN_E_CARD_TEST;
    return std::memcmp(head, kHeader, sizeof kHeader) == 0 ? 0 : PEXAN_E_CARD_TEST;
}

}  // namespace pexan

using namespace pexan;

extern "C" {

PEXAN_API int16_t PEXAN_CALL read_28(int16_t, uint16_t address, int16_t length, uint8_t* out) {
    return fold_failure(card_read_memory(card_transport(), kTypeSle4428, address, length, out), PEXAN_E_READ);
}

PEXAN_API int16_t PEXAN_CALL write_28(int16_t, uint16_t address, int16_t length, const uint8_t* data) {
    return fold_failure(card_write_memory(card_transport(), kTypeSle4428, address, length, data), PEXAN_E_WRITE);
}

PEXAN_API int16_t PEXAN_CALL readp_28(int16_t, uint16_t address, int16_t length, uint8_t* out) {
    return fold_failure(card_read_protection(card_transport(), kTypeSle4428, address, length, out), PEXAN_E_READ);
}

PEXAN_API int16_t PEXAN_CALL writep_28(int16_t, uint16_t address, int16_t length, const uint8_t* data) {
    return fold_failure(card_write_protection(card_transport(), kTypeSle4428, address, length, data), PEXAN_E_WRITE);
}

PEXAN_API int16_t PEXAN_CALL comp_key28(int16_t, int16_t length, const uint8_t* psc) {
    return fold_failure(card_verify_psc(card_transport(), kTypeSle4428, length, psc), PEXAN_E_PSC);
}

PEXAN_API int16_t PEXAN_CALL modify_key28(int16_t, int16_t length, const uint8_t* new_psc) {
    return fold_failure(card_change_psc(card_transport(), kTypeSle4428, length, new_psc), PEXAN_E_WRITE);
}

PEXAN_API int16_t PEXAN_CALL read_key28(int16_t, int16_t length, uint8_t* out) {
    // Only the whole two-byte PSC can be read; any other length gives -6 before anything is sent.
    if (length != kPscLength) return PEXAN_E_REFUSED_LENGTH;
    return fold_failure(card_read_memory(card_transport(), kTypeSle4428, kPscAddress, kPscLength, out), PEXAN_E_READ);
}

PEXAN_API int16_t PEXAN_CALL read_counter28(int16_t, int16_t* out) {
    return fold_failure(card_read_error_counter(card_transport(), kTypeSle4428, out), PEXAN_E_READ);
}

// The test's -10 goes out as it is, without folding.
PEXAN_API int16_t PEXAN_CALL check_28(int16_t) { return sle4428_check(card_transport()); }

}  // extern "C"
