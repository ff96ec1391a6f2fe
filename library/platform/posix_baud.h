// Exact line rates on Linux through termios2 and BOTHER, so that any rate
// (14400, 28800, ...) reaches a USB serial adapter unchanged. Kept apart
// because the kernel's termios2 header clashes with <termios.h>.
#pragma once

#include <cstdint>

namespace pexan::platform {

// Sets both directions' rate of an open terminal; false when refused.
bool set_line_rate(int fd, int32_t baud);

// True when a rate the port reports back is close enough to the one asked
// for: USB serial adapters round to what their clock divides into, within
// 2%, which the line tolerates.
bool rate_accepted(int32_t asked, int32_t reported);

// The output rate the terminal reports, or -1. On the master side of a
// pseudo-terminal this is the rate its slave was set to.
int32_t read_line_rate(int fd);

}  // namespace pexan::platform
