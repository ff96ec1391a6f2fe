// What the link cases shared by the Linux and the Windows test programs need
// of the system they run on: a simulated reader to open and steer, and how
// closely that system keeps the link's time-outs. On Linux each case starts
// its own simulator; under Wine one simulator serves the whole run and is put
// back to its start for each case.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pexan.h"
#include "sim_control.h"

namespace pexan::test {

// COM1 leads to the simulator's serial line; COM20 to no port at all.
constexpr int16_t kCom1 = 0;
constexpr int16_t kCom20 = 19;

class LinkBench {
public:
    virtual ~LinkBench() = default;
    // The simulator, with an SLE4442 in the slot, at 9600 baud, no faults.
    virtual SimControl& sim() = 0;
    // Brings the USB reader back after the simulator dropped the host.
    virtual void replug_usb() = 0;
};

// A simulated reader on COM1.
std::unique_ptr<LinkBench> serial_bench();
// A simulated reader on the USB side, reached the way `backend` names.
std::unique_ptr<LinkBench> usb_bench(const std::string& backend);
// The ways this system reaches the USB side (in test names).
std::vector<std::string> usb_backends();

// How long a serial call may take, in ms, on this system.
struct SerialTiming {
    uint32_t early;    // a call that waits out the byte time-out ends no sooner than this before its bound
    uint32_t late;     // ... and no later than this after it
    uint32_t at_once;  // a call that needs no time-out ends within this
    uint32_t failed_open;  // check_baud on a port that cannot be opened
};
extern const SerialTiming kSerialTiming;

class SerialLink : public ::testing::Test {
protected:
    void TearDown() override { close_reader(); }
    static void open_com1(int32_t baud = 9600) { ASSERT_EQ(open_reader(0, kCom1, baud), 0); }
    SimControl& sim() { return bench_->sim(); }

    std::unique_ptr<LinkBench> bench_ = serial_bench();
};

class UsbLink : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0); }
    void TearDown() override { close_reader(); }
    SimControl& sim() { return bench_->sim(); }

    std::unique_ptr<LinkBench> bench_ = usb_bench(GetParam());
};

}  // namespace pexan::test
