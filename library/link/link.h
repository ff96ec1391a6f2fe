// The frame link: the library's one connection and the one road to the
// reader. Every operation is link_send_frame() then, when that succeeds,
// link_receive_frame().
#pragma once

#include <cstddef>
#include <cstdint>

#include "../platform/platform.h"

namespace pexan {

using platform::Handle;
constexpr Handle kInvalidHandle = platform::kInvalidHandle;
constexpr uint8_t kModeSerial = 0;
constexpr uint8_t kModeUsb = 100;

// Both USB time-outs, as open_reader sets them.
constexpr uint32_t kUsbTimeoutMs = 3000;

// Largest answer data part the link delivers.
constexpr std::size_t kMaxAnswerData = 252;

struct LinkState {
    // Invalid until the first open (fd 0 is a real descriptor on POSIX).
    Handle handle = kInvalidHandle;
    uint8_t mode = kModeSerial;
};

// The process-wide connection record, written only by open_reader and
// close_reader.
LinkState& link_state();

// Spins (in short sleeps) until `milliseconds` have passed on the tick counter.
void busy_wait_ms(int16_t milliseconds);

// Purge, then write one byte: 0 or -3.
int16_t serial_write_byte(Handle handle, uint8_t byte);

// One byte within 720 ms: the byte 0-255, or -7.
int16_t serial_read_byte(Handle handle);

// Sends command `command` with `length` data bytes: 0 or -3.
int16_t link_send_frame(Handle handle, uint8_t command, uint8_t length, const uint8_t* data);

// Receives one answer. On 0 exactly its data bytes are in `destination`
// (their number in *received when given). An answer with more data than
// `capacity` is malformed (-3). On any other result the destination is
// untouched: 1-255 reader status, -3 malformed, -7 time-out, -8 read failed.
int16_t link_receive_frame(Handle handle, uint8_t* destination, std::size_t capacity,
                           std::size_t* received = nullptr);

// link_send_frame then link_receive_frame on the open link.
int16_t link_exchange(uint8_t command, uint8_t length, const uint8_t* data, uint8_t* destination,
                      std::size_t capacity, std::size_t* received = nullptr);

// As link_exchange, with the answer data discarded.
int16_t link_exchange_discard(uint8_t command, uint8_t length, const uint8_t* data);

}  // namespace pexan
