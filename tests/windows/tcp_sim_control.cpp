/*
 * Supplies the SimControl the Windows tests use, built on the first call to wine_sim() and kept
 * until the process ends. TcpSimControl connects once to the loopback port named in
 * PEXAN_SIM_CONTROL. It implements the transport overrides: send writes the whole text, and
 * receive waits up to a timeout and appends whatever arrives.
 */
#include "tcp_sim_control.h"

#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace pexan::test {
namespace {

class TcpSimControl : public SimControl {
public:
    TcpSimControl() {
        const char* port = std::getenv("PEXAN_SIM_CONTROL");
        if (!port || !*port) throw std::runtime_error("PEXAN_SIM_CONTROL is not set (run scripts/test-windows)");
        WSADATA wsa{};
        if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) throw std::runtime_error("WSAStartup failed");
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = ::htons(static_cast<u_short>(std::atoi(port)));
        addr.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        if (socket_ == INVALID_SOCKET || ::connect(socket_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error(std::string("cannot reach the simulator's control port ") + port);
    }
    ~TcpSimControl() override {
        ::closesocket(socket_);
        ::WSACleanup();
    }

private:
    // Succeeds only when one send call reports the whole text written, so a partial write counts
    // as failure.
    bool send(const std::string& text) override {
        return ::send(socket_, text.data(), static_cast<int>(text.size()), 0) == static_cast<int>(text.size());
    }

    // Returns true with into unchanged on a timeout or select error, and false only when recv
    // reports the connection closed or failed. timeout_ms 1500 gives 1 s and 500000 µs.
    bool receive(std::string& into, int timeout_ms) override {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket_, &set);
        timeval tv{};
        tv.tv_sec = timeout_ms / 1000;
        tv.tv_usec = (timeout_ms % 1000) * 1000;
        if (::select(0, &set, nullptr, nullptr, &tv) <= 0) return true;
        char buffer[4096];
        const int n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace

// If the constructor throws, the static is not yet initialized, so the next call tries to connect
// again.
SimControl& wine_sim() {
    static TcpSimControl control;
    return control;
}

}  // namespace pexan::test
