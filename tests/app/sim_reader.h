// The simulated reader on its USB socket, reached by the library through
// CH375_SIM, and the requests it has seen.
#pragma once

#include <string>
#include <vector>

#include "sim_process.h"

namespace cardtool::test {

class SimReader {
public:
    // Extra pexan-sim arguments, for example {"--card", "sle4442"}.
    explicit SimReader(const std::vector<std::string>& args);
    ~SimReader();
    SimReader(const SimReader&) = delete;
    SimReader& operator=(const SimReader&) = delete;

    pexan::test::SimProcess& sim() { return sim_; }
    // Opens the library's connection as Btn_com does on USB; true on success.
    bool open();
    // Requests seen since the last call, as "HEAD:DATA" hex.
    std::vector<std::string> requests() { return sim_.requests(); }
    // Just the command bytes of those requests ("74", "7A", ...).
    std::vector<std::string> commands();
    // Presents a PSC straight through the library (the card remembers it
    // until it is powered off).
    int16_t present(const std::string& psc_hex);

private:
    pexan::test::SimProcess sim_;
    pexan::test::ScopedEnv env_;
};

}  // namespace cardtool::test
