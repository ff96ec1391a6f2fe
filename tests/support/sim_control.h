// The simulator's control input, however a test reaches it: the pipes of a
// child process (SimProcess) or a loopback TCP port (the Windows tests under
// Wine). Replies and event lines are split here; the two kinds differ only
// in how bytes go to and come from the simulator.
#pragma once

#include <string>
#include <vector>

namespace pexan::test {

class SimControl {
public:
    virtual ~SimControl() = default;

    // Sends one control line and returns the reply ("ok ..." or "error ...").
    // Event lines that come in between are kept in events().
    std::string command(const std::string& line);
    // As command(), throwing unless the reply starts with "ok"; returns what
    // follows "ok ".
    std::string ok(const std::string& line);

    // Event lines ("event ...") seen so far, without the prefix.
    const std::vector<std::string>& events() const { return events_; }

protected:
    SimControl() = default;
    SimControl(const SimControl&) = delete;
    SimControl& operator=(const SimControl&) = delete;

    // The next line from the simulator, or "error ..." when none comes
    // within timeout_ms or the simulator went away.
    std::string read_line(int timeout_ms);

    // Writes all of `text`; false when the simulator cannot be reached.
    virtual bool send(const std::string& text) = 0;
    // Appends to `into` what arrives within timeout_ms: false once the
    // simulator has gone (nothing arriving in time is not a failure).
    virtual bool receive(std::string& into, int timeout_ms) = 0;

private:
    std::string buffered_;
    std::vector<std::string> events_;
};

}  // namespace pexan::test
