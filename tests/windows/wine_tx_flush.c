/*
 * Preloaded into Wine for the Windows test run only. On Windows a
 * synchronous WriteFile to a serial port returns once the byte has been sent,
 * so the transmit purge the link runs before every byte finds nothing to
 * discard. Wine's WriteFile returns as soon as the byte is in the kernel's
 * terminal queue, and its PurgeComm turns the transmit flags into
 * tcflush(TCOFLUSH), which on a pseudo-terminal drops request bytes the
 * other side has not taken yet. Here that output flush does nothing, so the
 * run keeps Windows' order of events; the receive purge is untouched.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <termios.h>

int tcflush(int fd, int queue) {
    static int (*real_tcflush)(int, int);
    if (queue == TCOFLUSH) return 0;
    if (queue == TCIOFLUSH) queue = TCIFLUSH;
    if (!real_tcflush) real_tcflush = (int (*)(int, int))dlsym(RTLD_NEXT, "tcflush");
    return real_tcflush ? real_tcflush(fd, queue) : -1;
}
