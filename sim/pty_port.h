// The reader's serial side: a pseudo-terminal whose slave the host opens.
#pragma once

#include <cstdint>
#include <string>

namespace pexan::sim {

class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Creates the pty (and points `link_path` at its slave when not empty).
    bool open(const std::string& link_path, std::string* error);
    void close();

    int fd() const { return master_; }
    const std::string& slave_path() const { return slave_path_; }

    // The rate the host set on its end, or -1.
    int32_t host_rate() const;

    // How long a byte takes through the pseudo-terminal itself, each way,
    // measured when it was opened. A paced line takes these off its timing,
    // so that bytes reach the other side at their line times.
    int64_t to_host_ns() const { return to_host_ns_; }
    int64_t from_host_ns() const { return from_host_ns_; }

private:
    void measure_delivery();

    int master_ = -1;
    int64_t to_host_ns_ = 0;
    int64_t from_host_ns_ = 0;
    int slave_keep_ = -1;  // held so the master never sees a hang-up between host opens
    std::string slave_path_;
    std::string link_path_;
};

}  // namespace pexan::sim
