// The library against the simulated reader over both backends of the CH375
// stand-in (its socket, and libusb on a device that umockdev emulates): the
// cases beyond those every system shares (link_cases.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <unistd.h>

#include "link_bench.h"
#include "pexan.h"
#include "scoped_env.h"
#include "sim_process.h"

using pexan::test::ScopedEnv;
using pexan::test::UsbLink;

namespace {

TEST_P(UsbLink, ALateAnswerIsNeverTakenForTheNextRequests) {
    uint8_t head[8] = {}, tail[8] = {};
    ASSERT_EQ(read_42(0, 0, 8, head), 0);
    ASSERT_EQ(read_42(0, 248, 8, tail), 0);
    ASSERT_NE(std::memcmp(head, tail, 8), 0) << "the two reads must tell their answers apart";
    sim().ok("fault delay arg=3300");
    uint8_t got[8];
    EXPECT_EQ(read_42(0, 0, 8, got), -8);
    usleep(600 * 1000);  // the answer to the read above has come by now
    std::memset(got, 0xEE, sizeof got);
    EXPECT_EQ(read_42(0, 248, 8, got), 0);
    EXPECT_EQ(std::memcmp(got, tail, 8), 0) << "the late answer was taken";
    EXPECT_EQ(read_42(0, 0, 8, got), 0);
    EXPECT_EQ(std::memcmp(got, head, 8), 0);
}

// An SLE4442 keeps an accepted PSC while it stays powered: through a closed
// and reopened port, but not through an unplugged reader.
TEST_P(UsbLink, UnpluggingTheReaderLocksTheCardAgain) {
    const auto psc_read_back = [] {
        uint8_t psc[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(read_key(0, 3, psc), 0);
        return pexan::test::to_hex(psc, sizeof psc);
    };
    uint8_t transport[3] = {0xFF, 0xFF, 0xFF};
    ASSERT_EQ(comp_key(0, 3, transport), 0);
    EXPECT_EQ(psc_read_back(), "FFFFFF");
    EXPECT_EQ(close_reader(), 0);
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    EXPECT_EQ(psc_read_back(), "FFFFFF");

    sim().ok("fault disconnect");
    int16_t flag = 1;
    EXPECT_NE(get_status(0, &flag), 0);
    EXPECT_EQ(close_reader(), 0);
    bench_->replug_usb();
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    EXPECT_EQ(psc_read_back(), "000000");
    int16_t attempts = -1;
    EXPECT_EQ(read_counter(0, &attempts), 0);
    EXPECT_EQ(attempts, 3);
}

TEST(UsbOpen, MissingSimulatorGivesMinusThirtyTwo) {
    ScopedEnv env("CH375_SIM", "/tmp/no-such-pexan-sim.sock");
    EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 9600), -32);
    char reason[200] = {};
    pexan_last_open_error(reason, sizeof reason);
    EXPECT_STREQ(reason, "the simulated reader at /tmp/no-such-pexan-sim.sock does not answer");
    EXPECT_EQ(close_reader(), 0);  // the mode stays USB after the failed open
}

}  // namespace
