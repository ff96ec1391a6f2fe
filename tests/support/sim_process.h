// Starts pexan-sim as a child process for end-to-end tests, waits for its
// readiness line, talks to its control input, and stops it by its pid.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "scoped_env.h"
#include "sim_control.h"

namespace pexan::test {

class SimProcess : public SimControl {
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

    // The requests the reader answered since the last call, as "CMD:DATA".
    std::vector<std::string> requests();
    // The stored image of the card in the slot (see the card models'
    // snapshot()), empty without a card.
    std::vector<unsigned char> card_image();

    // Stops the simulator now (SIGTERM, then waits).
    void stop();

private:
    bool send(const std::string& text) override;
    bool receive(std::string& into, int timeout_ms) override;

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pty_;
    std::string usb_;
};

// Hex text of bytes, and bytes of hex text.
std::string to_hex(const unsigned char* bytes, std::size_t size);
std::vector<unsigned char> from_hex(const std::string& text);

}  // namespace pexan::test
