/*
 * Sets and reads a terminal's line rate through the kernel's termios2 ioctls, and judges whether a
 * rate reported back is near enough to the one asked for.
 */
#include "posix_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace pexan::platform {

bool set_line_rate(int fd, int32_t baud) {
    if (baud <= 0) return false;
    struct termios2 t2 {};
    if (::ioctl(fd, TCGETS2, &t2) != 0) return false;
    // Clearing the rate bits in both the output and input fields (input shifted by IBSHIFT) and
    // setting BOTHER makes the kernel take c_ospeed and c_ispeed as plain numbers.
    t2.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t2.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t2.c_ospeed = static_cast<speed_t>(baud);
    t2.c_ispeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &t2) == 0;
}

bool rate_accepted(int32_t asked, int32_t reported) {
    if (asked <= 0 || reported <= 0) return false;
    const int64_t off = static_cast<int64_t>(asked) - reported;
    // The difference may be at most a fiftieth of the asked rate: for 14400 that is 288, so 14688
    // passes and 14689 fails.
    return (off < 0 ? -off : off) * 50 <= asked;
}

int32_t read_line_rate(int fd) {
    struct termios2 t2 {};
    if (::ioctl(fd, TCGETS2, &t2) != 0) return -1;
    return static_cast<int32_t>(t2.c_ospeed);
}

}  // namespace pexan::platform
