/*
 * Builds a SimReader from a private temporary directory, a simulator started with only the chosen
 * link's side, a UsbAccess for the USB links and, optionally, the library opened on it. Teardown
 * runs in the reverse order.
 */
#include "sim_reader.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "pexan.h"

namespace pexan::test {

namespace {

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pexan-reader-XXXXXX").string();
    // mkdtemp fills in the Xs in place, so the string now names the directory it created.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Only the link's side, so that nothing else holds the reader.
std::vector<std::string> with_side(Link link, const std::string& serial_path, std::vector<std::string> args) {
    if (link == Link::Serial) args.insert(args.begin(), {"--no-usb", "--pty-link", serial_path});
    else args.insert(args.begin(), "--no-pty");
    return args;
}

}  // namespace

ProgramPort program_port(SimProcess& sim, Link link) {
    switch (link) {
    case Link::Serial: return {sim.pty(), {}};
    // The other program gets the simulator's usb= value in CH375_SIM.
    case Link::Usb: return {"usb", {{"CH375_SIM", sim.usb()}}};
    case Link::Libusb: break;
    }
    throw std::logic_error("another program cannot reach the emulated USB bus");
}

SimReader::SimReader(Link link, const std::vector<std::string>& sim_args, Unopened)
    : link_(link), baud_(9600), dir_{make_temp_dir()} {
    // The simulator is told to link its pseudo-terminal here, inside the temporary directory that
    // is removed with this object.
    if (link == Link::Serial) serial_path_ = dir_.path + "/line";
    sim_ = std::make_unique<SimProcess>(with_side(link, serial_path_, sim_args));
    if (link != Link::Serial)
        usb_ = std::make_unique<UsbAccess>(link == Link::Usb ? UsbBackend::Socket : UsbBackend::Libusb, sim_->usb());
}

SimReader::SimReader(Link link, const std::vector<std::string>& sim_args, int32_t baud)
    : SimReader(link, sim_args, Unopened{}) {
    baud_ = baud;
    if (const int16_t rc = open(); rc != 0) throw std::runtime_error("open_reader failed: " + std::to_string(rc));
    // Drops what the opening sent, so requests() starts empty. If open fails, the destructor still
    // runs because the delegated constructor completed, so the reader is closed and the simulator
    // stopped.
    requests();
}

SimReader::~SimReader() {
    close_reader();
    // The emulated device goes before the simulator it leads to.
    usb_.reset();
    sim_->stop();
}

SimReader::TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

UsbAccess& SimReader::usb() {
    if (!usb_) throw std::logic_error("no USB side on the serial link");
    return *usb_;
}

int16_t SimReader::open() {
    if (link_ == Link::Serial) return open_reader_path(0, serial_path_.c_str(), baud_);
    return open_reader(0, PEXAN_PORT_USB, baud_);
}

int16_t SimReader::reopen() {
    close_reader();
    // A control round trip: the simulator has finished re-creating its line
    // once it answers.
    sim_->ok("status");
    // On Libusb the emulated device is replugged before opening.
    if (link_ == Link::Libusb) usb_->replug();
    const int16_t rc = open();
    requests();
    return rc;
}

std::vector<std::string> SimReader::commands() {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r.substr(0, r.find(':')));
    return out;
}

std::string SimReader::status_field(const std::string& key) {
    std::istringstream in(sim_->ok("status"));
    for (std::string word; in >> word;)
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return {};
}

}  // namespace pexan::test
