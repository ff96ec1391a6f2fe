// Starts pexan-sim as a child process for end-to-end tests, waits for its
// readiness line, talks to its control input, and stops it by its pid.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pexan::test {

class SimProcess {
public:
    // Extra command-line arguments for pexan-sim. Throws when the simulator
    // does not report ready within a few seconds.
    explicit SimProcess(const std::vector<std::string>& args = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& pty() const { return pty_; }
    const std::string& usb() const { return usb_; }
    pid_t pid() const { return pid_; }

    // Sends one control line and returns the reply ("ok ..." or "error ...").
    std::string command(const std::string& line);
    // As command(), throwing unless the reply starts with "ok"; returns what
    // follows "ok ".
    std::string ok(const std::string& line);

    // The requests the reader answered since the last call, as "CMD:DATA".
    std::vector<std::string> requests();
    // The stored image of the card in the slot (see the card models'
    // snapshot()), empty without a card.
    std::vector<unsigned char> card_image();

    // Event lines ("event ...") seen so far, without the prefix.
    const std::vector<std::string>& events() const { return events_; }

    // Stops the simulator now (SIGTERM, then waits).
    void stop();

private:
    std::string read_line(int timeout_ms);

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string buffered_;
    std::string pty_;
    std::string usb_;
    std::vector<std::string> events_;
};

// Sets (or, given no value, unsets) an environment variable for the
// lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_old_ = false;
};

// Hex text of bytes, and bytes of hex text.
std::string to_hex(const unsigned char* bytes, std::size_t size);
std::vector<unsigned char> from_hex(const std::string& text);

}  // namespace pexan::test
