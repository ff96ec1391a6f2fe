// The simulated device: a SOCK_SEQPACKET Unix socket, one message a packet.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "backend.h"

namespace ch375 {
namespace {

class SocketDevice final : public Backend {
public:
    explicit SocketDevice(int fd) : fd_(fd) {}
    ~SocketDevice() override { ::close(fd_); }

    bool write(const uint8_t* data, std::size_t size, uint32_t timeout_ms) override {
        if (!wait(POLLOUT, timeout_ms)) return false;
        return ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size);
    }

    long read(uint8_t* data, std::size_t capacity, uint32_t timeout_ms) override {
        if (!wait(POLLIN, timeout_ms)) return -1;
        // A longer message is cut to the room given, as a packet read would be.
        ssize_t n = ::recv(fd_, data, capacity, MSG_DONTWAIT);
        if (n <= 0) return -1;  // error, or the device went away
        return static_cast<long>(n);
    }

private:
    bool wait(short events, uint32_t timeout_ms) {
        pollfd p{fd_, events, 0};
        for (;;) {
            int r = ::poll(&p, 1, static_cast<int>(timeout_ms));
            if (r < 0 && errno == EINTR) continue;
            return r > 0 && (p.revents & events);
        }
    }
    int fd_;
};

}  // namespace

std::unique_ptr<Backend> open_simulated_device() {
    const char* path = std::getenv("CH375_SIM");
    if (!path || !*path) return nullptr;
    sockaddr_un addr{};
    if (std::strlen(path) >= sizeof addr.sun_path) return nullptr;
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SocketDevice>(fd);
}

}  // namespace ch375
