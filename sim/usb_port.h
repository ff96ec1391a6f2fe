// The reader's USB side: a SOCK_SEQPACKET Unix socket, one message a packet.
#pragma once

#include <string>

namespace pexan::sim {

class UsbPort {
public:
    UsbPort() = default;
    ~UsbPort();
    UsbPort(const UsbPort&) = delete;
    UsbPort& operator=(const UsbPort&) = delete;

    bool listen(const std::string& path, std::string* error);
    // Accepts a waiting host; an earlier one is dropped (one host at a time).
    void accept();
    void drop_client();

    int listen_fd() const { return listen_; }
    int client_fd() const { return client_; }
    const std::string& path() const { return path_; }

private:
    int listen_ = -1;
    int client_ = -1;
    std::string path_;
};

}  // namespace pexan::sim
