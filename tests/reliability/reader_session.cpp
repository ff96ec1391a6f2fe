/*
 * Starts a simulator on one link and opens the library's reader on it; on destruction it closes
 * the reader, stops the simulator and removes its temporary folder. Serial runs use a link path
 * inside that folder, while USB runs export the simulator's socket through CH375_SIM.
 */
#include "reader_session.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "pexan.h"

namespace pexan::reliability {

namespace {

std::vector<std::string> with_side(Link link, const std::string& serial_path, std::vector<std::string> args) {
    // Side options go before the caller's arguments: serial turns off USB and names the link path,
    // while USB turns off the pseudo-terminal.
    if (link == Link::Serial) args.insert(args.begin(), {"--no-usb", "--pty-link", serial_path});
    else args.insert(args.begin(), "--no-pty");
    return args;
}

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pexan-rel-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern string becomes the created folder's
    // path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace


ReaderSession::ReaderSession(Link link, const std::vector<std::string>& sim_args)
    : link_(link), temp_dir_(make_temp_dir()), serial_path_(temp_dir_ + "/line") {
    sim_ = std::make_unique<test::SimProcess>(with_side(link, serial_path_, sim_args));
    if (link == Link::Usb) {
        usb_env_ = std::make_unique<test::ScopedEnv>("CH375_SIM", sim_->usb());
        serial_path_.clear();
    }
    if (const int16_t rc = open(); rc != 0) throw std::runtime_error("open_reader failed: " + std::to_string(rc));
}

ReaderSession::~ReaderSession() {
    close_reader();
    sim_->stop();
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
}

int16_t ReaderSession::open() {
    if (link_ == Link::Usb) return open_reader(0, PEXAN_PORT_USB, 9600);
    return open_reader_path(0, serial_path_.c_str(), 9600);
}

int16_t ReaderSession::reopen() {
    close_reader();
    // A control round trip: the simulator has finished re-creating its line
    // once it answers.
    sim_->ok("status");
    return open();
}

std::string ReaderSession::card_family() { return status_field("card"); }

std::string ReaderSession::status_field(const std::string& key) {
    std::istringstream in(sim_->ok("status"));
    // The status line is a set of key=value words; the first word starting with "key=" wins, and a
    // key that is absent gives an empty string.
    for (std::string word; in >> word;)
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return {};
}

}  // namespace pexan::reliability
