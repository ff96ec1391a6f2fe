/*
 * Drives the simulator's control port from test code. The single Control, built on the first call
 * to control() and kept for the rest of the process, holds one loopback TCP socket, the received
 * bytes not yet split into lines, and the event lines gathered so far. sim_command sends one line
 * and reads lines until one is not an event. sim_ok checks that reply, and sim_reset chains a
 * fixed series of sim_ok calls. ScopedEnv sets an environment variable and, on destruction,
 * restores it or removes it.
 */
#include "sim_control.h"

#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

namespace pexan::wintest {
namespace {

// Caps a whole read_line call, not each recv: the deadline is fixed at entry, so bytes that
// trickle in with no newline still end in an error after 10 s.
constexpr DWORD kReplyTimeoutMs = 10000;

class Control {
public:
    Control() {
        const char* port = std::getenv("PEXAN_SIM_CONTROL");
        if (!port || !*port) throw std::runtime_error("PEXAN_SIM_CONTROL is not set (run scripts/test-windows)");
        WSADATA wsa{};
        if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) throw std::runtime_error("WSAStartup failed");
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // std::atoi turns non-numeric text into 0; "5555" becomes port 5555 in network byte order.
        addr.sin_port = ::htons(static_cast<u_short>(std::atoi(port)));
        addr.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        if (socket_ == INVALID_SOCKET || ::connect(socket_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error(std::string("cannot reach the simulator's control port ") + port);
    }
    ~Control() {
        ::closesocket(socket_);
        ::WSACleanup();
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    std::string command(const std::string& line) {
        const std::string out = line + "\n";
        if (::send(socket_, out.data(), static_cast<int>(out.size()), 0) != static_cast<int>(out.size()))
            throw std::runtime_error("control port: send failed");
        // Event lines that arrive before the reply are stored without their "event " prefix and
        // skipped, so "event card removed" adds "card removed" to events_.
        for (;;) {
            std::string reply = read_line();
            if (reply.rfind("event ", 0) == 0) {
                events_.push_back(reply.substr(6));
                continue;
            }
            return reply;
        }
    }

    const std::vector<std::string>& events() const { return events_; }

private:
    // Hands back a line already in buffered_ before reading anything. Otherwise it waits with
    // select for the time left, receives up to 4096 bytes, appends them and looks again. Bytes
    // after the newline stay buffered for the next call.
    std::string read_line() {
        const ULONGLONG deadline = ::GetTickCount64() + kReplyTimeoutMs;
        for (;;) {
            if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
                std::string line = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                return line;
            }
            const ULONGLONG now = ::GetTickCount64();
            if (now >= deadline) throw std::runtime_error("control port: no reply");
            fd_set set;
            FD_ZERO(&set);
            FD_SET(socket_, &set);
            timeval tv{};
            // Splits the remaining milliseconds: 2500 ms left gives 2 s and 500000 µs.
            tv.tv_sec = static_cast<long>((deadline - now) / 1000);
            tv.tv_usec = static_cast<long>(((deadline - now) % 1000) * 1000);
            // Winsock ignores select's first argument. A timeout or error loops back to the
            // deadline check instead of throwing here.
            if (::select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
            char buffer[4096];
            const int n = ::recv(socket_, buffer, sizeof buffer, 0);
            if (n <= 0) throw std::runtime_error("control port: the simulator went away");
            buffered_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    SOCKET socket_ = INVALID_SOCKET;
    std::string buffered_;
    std::vector<std::string> events_;
};

Control& control() {
    static Control c;
    return c;
}

}  // namespace

std::string sim_command(const std::string& line) { return control().command(line); }

std::string sim_ok(const std::string& line) {
    const std::string reply = sim_command(line);
    if (reply.rfind("ok", 0) != 0) throw std::runtime_error("simulator: " + line + " -> " + reply);
    // "ok 3" yields "3", while "ok" or "ok " alone yields an empty string.
    return reply.size() > 3 ? reply.substr(3) : std::string();
}

const std::vector<std::string>& sim_events() { return control().events(); }

void sim_reset() {
    // Each step throws unless the simulator answers ok, so a failed reset stops the test at once.
    sim_ok("clearfaults");
    sim_ok("rate 9600");
    sim_ok("remove");
    sim_ok("insert sle4442");
    sim_ok("history");
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    char buffer[512];
    const DWORD n = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    // A value of 512 characters or more makes the call report the size it needs, so had_old_ stays
    // false and the destructor removes the variable.
    if (n > 0 && n < sizeof buffer) {
        had_old_ = true;
        old_.assign(buffer, n);
    }
    ::SetEnvironmentVariableA(name, value);
}

// Puts back the saved value, or with nullptr deletes the variable.
ScopedEnv::~ScopedEnv() { ::SetEnvironmentVariableA(name_.c_str(), had_old_ ? old_.c_str() : nullptr); }

}  // namespace pexan::wintest
