// The simulated device on Windows: a loopback TCP connection to the
// simulator, which runs outside Wine where no Unix socket reaches it. A
// packet travels as a 2-byte length, high byte first, then its bytes.
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "backend.h"

namespace ch375 {
namespace {

constexpr std::size_t kPrefix = 2;
constexpr std::size_t kLargestPacket = 0xFFFF;

// The port number in CH375_SIM, or 0 when it is not one.
uint16_t simulator_port() {
    char text[16] = {};
    const DWORD n = ::GetEnvironmentVariableA("CH375_SIM", text, sizeof text);
    if (n == 0 || n >= sizeof text) return 0;
    unsigned long port = 0;
    for (DWORD i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        port = port * 10 + static_cast<unsigned long>(text[i] - '0');
        if (port > 0xFFFF) return 0;
    }
    return static_cast<uint16_t>(port);
}

class TcpDevice final : public Backend {
public:
    explicit TcpDevice(SOCKET s) : socket_(s) {}
    ~TcpDevice() override {
        ::closesocket(socket_);
        ::WSACleanup();
    }
    TcpDevice(const TcpDevice&) = delete;
    TcpDevice& operator=(const TcpDevice&) = delete;

    bool write(const uint8_t* data, std::size_t size, uint32_t timeout_ms) override {
        if (gone_ || size > kLargestPacket) return false;
        std::vector<uint8_t> message(kPrefix + size);
        message[0] = static_cast<uint8_t>(size >> 8);
        message[1] = static_cast<uint8_t>(size & 0xFF);
        if (size) std::memcpy(message.data() + kPrefix, data, size);
        const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
        std::size_t done = 0;
        while (done < message.size()) {
            if (!wait(false, deadline)) return false;
            const int n = ::send(socket_, reinterpret_cast<const char*>(message.data() + done),
                                 static_cast<int>(message.size() - done), 0);
            if (n <= 0) {
                gone_ = true;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    long read(uint8_t* data, std::size_t capacity, uint32_t timeout_ms) override {
        // Bytes of a packet that is not complete yet stay in pending_, so a
        // time-out never leaves the stream out of step.
        const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
        for (;;) {
            if (pending_.size() >= kPrefix) {
                const std::size_t size = (std::size_t{pending_[0]} << 8) | pending_[1];
                if (pending_.size() >= kPrefix + size) {
                    // A longer packet is cut to the room given, as a packet read would be.
                    const std::size_t given = size < capacity ? size : capacity;
                    if (given) std::memcpy(data, pending_.data() + kPrefix, given);
                    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(kPrefix + size));
                    return static_cast<long>(given);
                }
            }
            if (gone_ || !wait(true, deadline)) return -1;
            char buffer[512];
            const int n = ::recv(socket_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                gone_ = true;  // an unplugged device takes no more packets either
                return -1;
            }
            pending_.insert(pending_.end(), buffer, buffer + n);
        }
    }

private:
    // Waits until the socket can be read (or written); false on time-out or error.
    bool wait(bool for_read, ULONGLONG deadline) {
        const ULONGLONG now = ::GetTickCount64();
        const ULONGLONG left = deadline > now ? deadline - now : 0;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket_, &set);
        timeval tv{};
        tv.tv_sec = static_cast<long>(left / 1000);
        tv.tv_usec = static_cast<long>((left % 1000) * 1000);
        const int r = ::select(0, for_read ? &set : nullptr, for_read ? nullptr : &set, nullptr, &tv);
        return r > 0;
    }

    SOCKET socket_;
    std::vector<uint8_t> pending_;
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<Backend> open_simulated_device() {
    const uint16_t port = simulator_port();
    if (port == 0) return nullptr;
    WSADATA wsa{};
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return nullptr;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        ::WSACleanup();
        return nullptr;
    }
    // Each packet goes out at once, not held back to be joined with the next.
    const BOOL on = TRUE;
    (void)::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = ::htons(port);
    addr.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::closesocket(s);
        ::WSACleanup();
        return nullptr;
    }
    return std::make_unique<TcpDevice>(s);
}

}  // namespace ch375
