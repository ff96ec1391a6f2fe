// A library connected to a freshly started simulator, over the serial side
// or the USB side (the CH375 stand-in's socket, or libusb on a device that
// umockdev emulates).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "byte_pattern.h"
#include "pexan.h"
#include "sim_process.h"
#include "usb_access.h"

namespace pexan::test {

enum class Link { Serial, Usb, Libusb };

inline std::string link_text(Link t) {
    return t == Link::Serial ? "Serial" : t == Link::Usb ? "Usb" : "Libusb";
}

inline void PrintTo(Link t, std::ostream* os) { *os << link_text(t); }

inline std::string link_name(const ::testing::TestParamInfo<Link>& info) { return link_text(info.param); }

// Every link, for INSTANTIATE_TEST_SUITE_P.
inline auto all_links() { return ::testing::Values(Link::Serial, Link::Usb, Link::Libusb); }

class ReaderTest : public ::testing::TestWithParam<Link> {
protected:
    void start(const std::string& card) {
        std::vector<std::string> args{"--card", card};
        sim_ = std::make_unique<SimProcess>(args);
        if (GetParam() != Link::Serial) {
            usb_ = std::make_unique<UsbAccess>(GetParam() == Link::Usb ? UsbBackend::Socket : UsbBackend::Libusb,
                                               sim_->usb());
            ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
        } else {
            ASSERT_EQ(open_reader_path(0, sim_->pty().c_str(), 9600), 0);
        }
    }
    void TearDown() override { close_reader(); }

    SimProcess& sim() { return *sim_; }

    std::vector<std::string> requests() { return sim_->requests(); }
    std::vector<unsigned char> card_image() { return sim_->card_image(); }

private:
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<UsbAccess> usb_;
};

}  // namespace pexan::test
