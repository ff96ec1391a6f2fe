/*
 * Runs the simulator with --no-pty put in front of the caller's arguments and points CH375_SIM at
 * its USB socket while the object lives. The destructor closes the library's reader.
 */
#include "sim_reader.h"

#include "pexan.h"

namespace cardtool::test {

namespace {

std::vector<std::string> with_usb_only(std::vector<std::string> args) {
    args.insert(args.begin(), "--no-pty");
    return args;
}

}  // namespace

SimReader::SimReader(const std::vector<std::string>& args)
    : sim_(with_usb_only(args)), env_("CH375_SIM", sim_.usb()) {}

SimReader::~SimReader() { close_reader(); }

bool SimReader::open() {
    const bool opened = open_reader(0, PEXAN_PORT_USB, 9600) == 0;
    // Drains the requests made while opening, so later calls report only what follows.
    requests();
    return opened;
}

std::vector<std::string> SimReader::commands() {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r.substr(0, r.find(':')));
    return out;
}

int16_t SimReader::present(const std::string& psc_hex) {
    std::string text = psc_hex;
    return comp_key_hex(0, 3, text.data());
}

}  // namespace cardtool::test
