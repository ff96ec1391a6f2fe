// The operating-system services the link needs, one implementation file per
// OS. Everything above this interface is portable.
#pragma once

#include <cstdint>
#include <string>

namespace pexan::platform {

using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// Result of one single-byte read.
enum class ReadResult { Byte, Nothing, Failed };

// Opens and configures a serial port (raw 8N1, no flow control, DTR and RTS
// raised, reads return after at most 700 ms without data, the rate used
// unchanged). `name` is a port name ("COM3", "\\.\COM10") when `is_path` is
// false, else a device path. On success stores the handle and returns 0;
// otherwise returns -5, -32, -33 or -34 with nothing left open and a short
// reason for people in *reason.
int16_t serial_open(const std::string& name, bool is_path, int32_t baud, Handle* handle, std::string* reason);

// Closes a port; false when the handle could not be closed.
bool serial_close(Handle handle);

// Discards whatever the port has received and not yet been read. Run before
// every written byte.
void serial_purge(Handle handle);

// Writes one byte; false on failure.
bool serial_write_byte(Handle handle, uint8_t byte);

// Returns once the bytes written have left the port, so that a wait for
// the answer starts at the end of the request. A line that takes more than
// 700 ms for a byte is stuck: false.
bool serial_drain(Handle handle);

// Waits for one byte for at most `wait_ms` milliseconds (and never longer
// than the port's own 700 ms read time-out).
ReadResult serial_read_byte(Handle handle, uint8_t* byte, uint32_t wait_ms);

// Why the last USB open (CH375OpenDevice) failed, in words for people; ""
// where the USB library gives no reason.
std::string usb_open_failure();

// Millisecond tick counter (wraps at 2^32).
uint32_t tick_ms();

// Lets time pass for up to `ms` milliseconds without spinning a core.
void pause_ms(uint32_t ms);

}  // namespace pexan::platform
