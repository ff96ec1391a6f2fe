// The simulator's control input as the Windows tests reach it: one loopback
// TCP connection to the port named by PEXAN_SIM_CONTROL, opened on first use
// and kept for the whole run (the simulator takes exactly one).
#pragma once

#include <string>
#include <vector>

namespace pexan::wintest {

// Sends one control line and returns the reply ("ok ..." or "error ...").
// Event lines that come in between are kept in events().
std::string sim_command(const std::string& line);

// As sim_command(), throwing unless the reply starts with "ok"; returns what
// follows "ok ".
std::string sim_ok(const std::string& line);

// Event lines ("event ...") seen so far, without the prefix.
const std::vector<std::string>& sim_events();

// Puts the simulated reader back to its start: no faults, 9600 baud, an
// SLE4442 card in the slot, an empty request history.
void sim_reset();

// Sets (or, with nullptr, removes) a variable of this process's environment
// for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_old_ = false;
};

}  // namespace pexan::wintest
