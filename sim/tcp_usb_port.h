// The reader's USB side for hosts that reach no Unix socket (the Windows
// build under Wine): a TCP port on 127.0.0.1, one host at a time. Each
// packet travels as a 2-byte length, high byte first, then its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pexan::sim {

// Listens on 127.0.0.1:`port` (0: any free port). Returns the socket and
// stores the port bound in *bound, or returns -1 with `error` set.
int listen_loopback_tcp(uint16_t port, uint16_t* bound, std::string* error);

class TcpUsbPort {
public:
    TcpUsbPort() = default;
    ~TcpUsbPort();
    TcpUsbPort(const TcpUsbPort&) = delete;
    TcpUsbPort& operator=(const TcpUsbPort&) = delete;

    bool listen(uint16_t port, std::string* error);
    // Accepts a waiting host; an earlier one is dropped.
    void accept();
    void drop_client();

    // Reads what has arrived and appends each complete packet to `packets`;
    // false once the host has gone.
    bool receive(std::vector<std::vector<uint8_t>>* packets);
    // Sends one packet; false on failure.
    bool send(const std::vector<uint8_t>& packet);

    int listen_fd() const { return listen_; }
    int client_fd() const { return client_; }
    uint16_t port() const { return port_; }

private:
    int listen_ = -1;
    int client_ = -1;
    uint16_t port_ = 0;
    std::vector<uint8_t> pending_;  // the start of a packet not complete yet
};

}  // namespace pexan::sim
