// A library connected to a freshly started simulator, over the serial side
// or the USB side.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "byte_pattern.h"
#include "pexan.h"
#include "sim_process.h"

namespace pexan::test {

enum class Transport { Serial, Usb };

inline void PrintTo(Transport t, std::ostream* os) { *os << (t == Transport::Serial ? "serial" : "usb"); }

inline std::string transport_name(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Serial ? "Serial" : "Usb";
}

class ReaderTest : public ::testing::TestWithParam<Transport> {
protected:
    void start(const std::string& card) {
        std::vector<std::string> args{"--card", card};
        sim_ = std::make_unique<SimProcess>(args);
        if (GetParam() == Transport::Usb) {
            env_ = std::make_unique<ScopedEnv>("CH375_SIM", sim_->usb());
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
    std::unique_ptr<ScopedEnv> env_;
};

}  // namespace pexan::test
