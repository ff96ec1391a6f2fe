// The reader's own commands: status, version, buzzer, card power, eject.
#include "link.h"
#include "pexan.h"

using namespace pexan;

namespace {
// Reader status that means no card is present. get_status turns it into a success with the flag
// left at 0.
constexpr uint8_t kNoCard = 0xF9;
}

extern "C" {

PEXAN_API int16_t PEXAN_CALL get_status(int16_t, int16_t* flag) {
    // The flag is cleared before rc is checked, so it reads 1 only when the status exchange
    // returned 0. No-card returns 0 with flag 0, and any other code returns with flag 0.
    const int16_t rc = link_exchange_discard(0x74, 0, nullptr);
    *flag = 0;
    if (rc == kNoCard) return 0;
    if (rc == 0) *flag = 1;
    return rc;
}

PEXAN_API int16_t PEXAN_CALL read_version(int16_t, int16_t size, uint8_t* buffer) {
    // A zero or negative size becomes a capacity of 0.
    const std::size_t capacity = size > 0 ? static_cast<std::size_t>(size) : 0;
    return link_exchange(0x65, 0, nullptr, buffer, capacity);
}

PEXAN_API int16_t PEXAN_CALL cmd_beep(int16_t, int16_t duration) {
    // The cap of 3276 keeps duration * 10 at 32760 or below, so it fits int16_t. The value is sent
    // low byte first, so 300 goes as 2C 01.
    if (duration < 0 || duration > 3276) return PEXAN_E_RANGE;
    const uint8_t data[2] = {static_cast<uint8_t>(duration & 0xFF), static_cast<uint8_t>(duration >> 8)};
    const Handle handle = link_state().handle;
    if (int16_t rc = link_send_frame(handle, 0x36, 2, data); rc != 0) return rc;
    // Waits out the beep, in 10 ms units, before reading the answer.
    busy_wait_ms(static_cast<int16_t>(duration * 10));
    // The answer's data is read and dropped. Only its result code is returned.
    uint8_t scratch[kMaxAnswerData];
    return link_receive_frame(handle, scratch, sizeof scratch);
}

PEXAN_API int16_t PEXAN_CALL power_on(int16_t) { return link_exchange_discard(0x71, 0, nullptr); }

PEXAN_API int16_t PEXAN_CALL power_off(int16_t) { return link_exchange_discard(0x72, 0, nullptr); }

PEXAN_API int16_t PEXAN_CALL eject_card(int16_t) { return link_exchange_discard(0x73, 0, nullptr); }

}  // extern "C"
