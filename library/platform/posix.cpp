// POSIX (Linux) serial port, clock and pause.
#include "platform.h"
#include "posix_baud.h"

#include "ch375.h"
#include "pexan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pexan::platform {
namespace {

constexpr int kReadTimeoutMs = 700;   // the port's read time-out
constexpr int kWriteTimeoutMs = 700;  // the port's write time-out

// "COMn" or "\\.\COMn" -> PEXAN_COMn if set, else /dev/ttyS(n-1).
std::string resolve_port_name(const std::string& name) {
    std::string bare = name;
    if (bare.rfind("\\\\.\\", 0) == 0) bare = bare.substr(4);
    int number = 0;
    if (bare.size() > 3 && bare.compare(0, 3, "COM") == 0) {
        for (std::size_t i = 3; i < bare.size(); ++i) {
            if (bare[i] < '0' || bare[i] > '9' || number > 9999) return {};
            number = number * 10 + (bare[i] - '0');
        }
    }
    if (number < 1) return {};
    if (const char* mapped = std::getenv(("PEXAN_COM" + std::to_string(number)).c_str()); mapped && *mapped)
        return mapped;
    return "/dev/ttyS" + std::to_string(number - 1);
}

// The terminal stays exclusive while any descriptor of it is open (the
// simulator keeps its slave open), so the mark goes before the close.
int close_port(int fd) {
    (void)::ioctl(fd, TIOCNXCL);
    return ::close(fd);
}

int16_t fail_closed(int fd, int16_t code, std::string* reason, const char* why) {
    *reason = why;
    close_port(fd);
    return code;
}

}  // namespace

int16_t serial_open(const std::string& name, bool is_path, int32_t baud, Handle* handle, std::string* reason) {
    *handle = kInvalidHandle;
    reason->clear();
    const std::string path = is_path ? name : resolve_port_name(name);
    if (path.empty()) {
        *reason = "\"" + name + "\" names no serial port";
        return PEXAN_E_OPEN;
    }
    // Non-blocking so that neither the open nor a write can hang; the waits
    // are bounded by poll() below.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // EBUSY: another program holds the port exclusively. A port the
        // user may not open is not held by anyone: it cannot be opened.
        if (error == EBUSY) {
            *reason = "the port is held by another program";
            return PEXAN_E_ACCESS;
        }
        if (error == EACCES || error == EPERM) {
            *reason = path + ": permission denied; add yourself to the dialout group";
            return PEXAN_E_OPEN;
        }
        *reason = path + ": " + std::strerror(error);
        return PEXAN_E_OPEN;
    }
    // Stands in for opening without sharing: flock keeps out programs that
    // take it too, TIOCEXCL (below) any later open of the terminal.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail_closed(fd, PEXAN_E_ACCESS, reason, "the port is held by another program");

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail_closed(fd, PEXAN_E_GET_SETTINGS, reason, "not a serial port (its settings cannot be read)");
    if (::ioctl(fd, TIOCEXCL) != 0) return fail_closed(fd, PEXAN_E_SET_SETTINGS, reason, "the port cannot be held exclusively");
    if (baud <= 0) return fail_closed(fd, PEXAN_E_SET_SETTINGS, reason, "the baud rate must be above 0");

    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 7;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail_closed(fd, PEXAN_E_SET_SETTINGS, reason, "the port refuses the line settings");
    if (!set_line_rate(fd, baud) || !rate_accepted(baud, read_line_rate(fd)))
        return fail_closed(fd, PEXAN_E_SET_SETTINGS, reason, "the port refuses the baud rate");

    // Raise DTR and RTS. A pseudo-terminal has no modem lines and refuses
    // this, which is harmless, so the result is not a failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);

    *handle = fd;
    return 0;
}

bool serial_close(Handle handle) {
    if (handle < 0) return false;
    return close_port(static_cast<int>(handle)) == 0;
}

void serial_purge(Handle handle) {
    // Input only: flushing output here would drop request bytes that are
    // still queued for the wire.
    if (handle >= 0) ::tcflush(static_cast<int>(handle), TCIFLUSH);
}

bool serial_write_byte(Handle handle, uint8_t byte) {
    if (handle < 0) return false;
    const int fd = static_cast<int>(handle);
    const uint32_t start = tick_ms();
    for (;;) {
        ssize_t n = ::write(fd, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        const uint32_t spent = tick_ms() - start;
        if (spent >= static_cast<uint32_t>(kWriteTimeoutMs)) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, kWriteTimeoutMs - static_cast<int>(spent));
    }
}

bool serial_drain(Handle handle) {
    if (handle < 0) return false;
    const int fd = static_cast<int>(handle);
    // write() only queues. Wait while the queue shrinks, at its line rate,
    // and give up when no byte has left for the write time-out; tcdrain()
    // then waits for the last bytes in the UART itself (a pseudo-terminal
    // queues nothing, so it returns at once).
    const int32_t rate = read_line_rate(fd);
    const int64_t byte_ns = rate > 0 ? 10'000'000'000LL / rate : 1'000'000;
    int queued = 0;
    int last = -1;
    uint32_t progress = tick_ms();
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
        if (last < 0 || queued < last) {
            last = queued;
            progress = tick_ms();
        } else if (tick_ms() - progress > static_cast<uint32_t>(kWriteTimeoutMs)) {
            return false;
        }
        const int64_t wait_ns = std::min<int64_t>(queued * byte_ns, 50'000'000);
        timespec ts{0, static_cast<long>(wait_ns)};
        ::nanosleep(&ts, nullptr);
    }
    return ::tcdrain(fd) == 0 || errno == EINTR;
}

ReadResult serial_read_byte(Handle handle, uint8_t* byte, uint32_t wait_ms) {
    if (handle < 0) return ReadResult::Failed;
    const int fd = static_cast<int>(handle);
    const int wait = static_cast<int>(wait_ms < static_cast<uint32_t>(kReadTimeoutMs) ? wait_ms : kReadTimeoutMs);
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, wait);
    if (ready < 0) return errno == EINTR ? ReadResult::Nothing : ReadResult::Failed;
    if (ready == 0) return ReadResult::Nothing;
    ssize_t n = ::read(fd, byte, 1);
    if (n == 1) return ReadResult::Byte;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadResult::Nothing;
    return ReadResult::Failed;  // an error, or the other end hung up
}

std::string usb_open_failure() {
    // Our USB library keeps its reason; the size first, then the text.
    const int32_t size = ch375_open_failure(nullptr, 0);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    (void)ch375_open_failure(text.data(), size + 1);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

uint32_t tick_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void pause_ms(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace pexan::platform
