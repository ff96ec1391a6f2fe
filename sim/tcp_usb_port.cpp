/*
 * Carries the reader's USB packets over one loopback TCP connection: listen_loopback_tcp opens a
 * nonblocking listening socket, accept takes a waiting host and replaces any earlier one, and
 * receive and send put a 2-byte high-byte-first length ahead of each packet. Bytes of a packet not
 * yet complete wait in pending_ between receive calls, so a packet split across TCP reads is
 * rebuilt before it is handed on. drop_client clears that buffer, so a new host never inherits
 * bytes of the one before. listen must succeed before accept is of use, and receive never blocks
 * because the accepted socket is nonblocking.
 */
#include "tcp_usb_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pexan::sim {

namespace {

// Size of the length field ahead of each packet: a 300-byte packet travels as 0x01 0x2C and then
// its 300 bytes.
constexpr std::size_t kPrefix = 2;

}  // namespace

int listen_loopback_tcp(uint16_t port, uint16_t* bound, std::string* error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::string("cannot make a TCP socket: ") + std::strerror(errno);
        return -1;
    }
    // SO_REUSEADDR lets the port be bound again while an old connection on it lingers in
    // TIME_WAIT; if setting it fails, the bind is still tried.
    const int on = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from outside
    socklen_t length = sizeof addr;
    // getsockname reads back the address actually bound, so with port 0 the port the kernel chose
    // is what reaches *bound.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    *bound = ntohs(addr.sin_port);
    return fd;
}

TcpUsbPort::~TcpUsbPort() {
    drop_client();
    if (listen_ >= 0) ::close(listen_);
}

bool TcpUsbPort::listen(uint16_t port, std::string* error) {
    listen_ = listen_loopback_tcp(port, &port_, error);
    return listen_ >= 0;
}

void TcpUsbPort::accept() {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // With no host waiting, accept4 fails on the nonblocking socket and the current client stays
    // connected.
    if (fd < 0) return;
    // The earlier host is closed only once a new one is in hand.
    drop_client();
    // Answers go out at once, not held back to be joined with the next.
    const int on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = fd;
}

void TcpUsbPort::drop_client() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    pending_.clear();
}

bool TcpUsbPort::receive(std::vector<std::vector<uint8_t>>* packets) {
    if (client_ < 0) return false;
    uint8_t buffer[1024];
    const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
    // A zero-length read means the host closed its side.
    if (n == 0) return false;
    // No data yet or an interrupted call still counts as connected; any other error reports the
    // host gone.
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    pending_.insert(pending_.end(), buffer, buffer + n);
    std::size_t at = 0;
    // Takes off every complete packet: with pending 00 02 AA BB 00 05 CC, packet AA BB is taken
    // and at becomes 4; the next needs 5 bytes but only 1 follows, so 00 05 CC stays for the next
    // call.
    while (pending_.size() - at >= kPrefix) {
        const std::size_t size = (std::size_t{pending_[at]} << 8) | pending_[at + 1];
        if (pending_.size() - at - kPrefix < size) break;
        const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(at + kPrefix);
        packets->emplace_back(first, first + static_cast<std::ptrdiff_t>(size));
        at += kPrefix + size;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool TcpUsbPort::send(const std::vector<uint8_t>& packet) {
    // A size above 0xFFFF cannot be written in the 2-byte prefix, so the packet is refused rather
    // than cut.
    if (client_ < 0 || packet.size() > 0xFFFF) return false;
    std::vector<uint8_t> message;
    message.reserve(kPrefix + packet.size());
    message.push_back(static_cast<uint8_t>(packet.size() >> 8));
    message.push_back(static_cast<uint8_t>(packet.size() & 0xFF));
    message.insert(message.end(), packet.begin(), packet.end());
    // A packet is small; the socket buffer takes it whole.
    return ::send(client_, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
}

}  // namespace pexan::sim
