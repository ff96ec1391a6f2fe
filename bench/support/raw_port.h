// The simulator's serial side driven without the library: the same request
// bytes in one write, the answer read whole. Timed like the library, it
// shows how far the simulator's own pacing is from the wire, so that the
// library's share of a ratio can be told apart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace pexan::bench {

class RawPort {
public:
    RawPort(const std::string& path, int32_t rate) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0) fail("cannot open " + path);
        ::cfmakeraw(&tio);
        if (::cfsetspeed(&tio, speed(rate)) != 0 || ::tcsetattr(fd_, TCSANOW, &tio) != 0) fail("cannot set the rate");
    }
    ~RawPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    // Writes `request`, then reads until `answer_size` bytes have come
    // (false after a second without one).
    bool exchange(const std::vector<uint8_t>& request, std::size_t answer_size) {
        if (::write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
        uint8_t buffer[512];
        std::size_t got = 0;
        while (got < answer_size) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 1000) != 1) return false;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return got == answer_size;
    }

private:
    static speed_t speed(int32_t rate) {
        switch (rate) {
        case 1200: return B1200;
        case 9600: return B9600;
        case 115200: return B115200;
        default: fail("no raw rate " + std::to_string(rate)); return B0;
        }
    }
    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(1);
    }
    int fd_ = -1;
};

}  // namespace pexan::bench
