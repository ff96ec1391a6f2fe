// The library connected to a freshly started simulator over the serial side
// (a pseudo-terminal reached through a stable link path, which follows the
// simulator when it re-creates the line after an unplug) or the USB socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fault_cases.h"
#include "sim_process.h"

namespace pexan::reliability {

// The fault list is shared with the link tests.
using test::Effect;
using test::FaultCase;
using test::Link;
using test::Recovery;
using test::SideEffect;
using test::fault_cases;
using test::fault_line;
using test::fault_named;
using test::kSerialByteTimeoutMs;
using test::kSerialSilenceMs;
using test::kUsbTimeoutMs;

using test::link_name;

class ReaderSession {
public:
    // Starts pexan-sim with `sim_args` (a card, a feed ...) and opens the
    // library on it. Throws when either fails.
    ReaderSession(Link link, const std::vector<std::string>& sim_args);
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    Link link() const { return link_; }
    test::SimProcess& sim() { return *sim_; }

    // The serial side's path (the link), empty on USB.
    const std::string& serial_path() const { return serial_path_; }

    // open_reader on the session's side; its result.
    int16_t open();
    // close_reader, then open() again, as after plugging the reader back in.
    int16_t reopen();

    std::vector<std::string> requests() { return sim_->requests(); }
    std::vector<unsigned char> card_image() { return sim_->card_image(); }
    // The family in the slot ("sle4442", ...), or "none".
    std::string card_family();
    // A value of the simulator's status line, such as "handed_in".
    std::string status_field(const std::string& key);

private:
    Link link_;
    std::string temp_dir_;
    std::string serial_path_;
    std::unique_ptr<test::SimProcess> sim_;
    std::unique_ptr<test::ScopedEnv> usb_env_;
};

}  // namespace pexan::reliability
