// The library opened on a freshly started simulator, over one link: the
// serial side (a pseudo-terminal), or the USB side through the CH375
// stand-in's socket backend or its libusb backend on a device that umockdev
// emulates (see usb_testbed.h for what that needs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link.h"
#include "sim_process.h"
#include "usb_access.h"

namespace pexan::test {

// How another program reaches the simulator's side of a link: the port it
// names ("usb", or the serial side's path) and what it needs in its
// environment. Libusb needs this process's emulated bus and is refused.
struct ProgramPort {
    std::string port;
    std::vector<std::pair<std::string, std::string>> env;
};
ProgramPort program_port(SimProcess& sim, Link link);

class SimReader {
public:
    struct Unopened {};

    // Starts pexan-sim with only this link's side and `sim_args` (a card, a
    // feed ...), and opens the library on it at `baud` (the serial side's
    // rate). Throws when either fails. What the opening sent is not among
    // requests().
    SimReader(Link link, const std::vector<std::string>& sim_args, int32_t baud = 9600);
    // Starts the simulator only, for code that opens the reader itself.
    SimReader(Link link, const std::vector<std::string>& sim_args, Unopened);
    // Closes the library's connection and stops the simulator.
    ~SimReader();
    SimReader(const SimReader&) = delete;
    SimReader& operator=(const SimReader&) = delete;

    Link link() const { return link_; }
    SimProcess& sim() { return *sim_; }
    // The serial side's path: a link that follows the simulator when it
    // re-creates the line after an unplug. Empty on USB.
    const std::string& serial_path() const { return serial_path_; }
    // The USB side's access (the emulated bus on Libusb); USB links only.
    UsbAccess& usb();

    // open_reader on this link; its result.
    int16_t open();
    // close_reader, then open() again, as after plugging the reader back in;
    // requests() starts afresh there.
    int16_t reopen();

    // The requests the reader answered since the last call, as "CMD:DATA".
    std::vector<std::string> requests() { return sim_->requests(); }
    // Just their command bytes ("74", "7A", ...).
    std::vector<std::string> commands();
    std::vector<unsigned char> card_image() { return sim_->card_image(); }
    // The family in the slot ("sle4442", ...), or "none".
    std::string card_family() { return status_field("card"); }
    // A value of the simulator's status line, such as "handed_in".
    std::string status_field(const std::string& key);

private:
    struct TempDir {
        std::string path;
        ~TempDir();
    };

    Link link_;
    int32_t baud_;
    TempDir dir_;
    std::string serial_path_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<UsbAccess> usb_;
};

}  // namespace pexan::test
