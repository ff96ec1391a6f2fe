/*
 * Serves the reader's USB side on a Unix SOCK_SEQPACKET socket, where each message is already one
 * packet, so no length framing is needed. listen binds the path, accept keeps only the newest
 * host, and the destructor closes both sockets and removes the bound path.
 */
#include "usb_port.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pexan::sim {

UsbPort::~UsbPort() {
    drop_client();
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(path_.c_str());
    }
}

bool UsbPort::listen(const std::string& path, std::string* error) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) {
        *error = "socket path too long: " + path;
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    listen_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(path.c_str());
    // bind fails when a file already sits at the path, which is why the unlink just above runs
    // first.
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 4) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        return false;
    }
    // path_ is set only once listening succeeded.
    path_ = path;
    return true;
}

void UsbPort::accept() {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    drop_client();
    client_ = fd;
}

void UsbPort::drop_client() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
}

}  // namespace pexan::sim
