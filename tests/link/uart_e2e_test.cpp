// The serial link against a simulated reader that takes request bytes at
// the line rate and paces its answers, at a slow and a common rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unistd.h>

#include "byte_pattern.h"
#include "pexan.h"
#include "sim_process.h"

using pexan::test::SimProcess;

namespace {

using Clock = std::chrono::steady_clock;

class UartLine : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { ASSERT_EQ(open_reader_path(0, sim.pty().c_str(), GetParam()), 0); }
    void TearDown() override { close_reader(); }
    SimProcess sim{{"--card", "sle4442:psc=FFFFFF", "--no-usb", "--uart", "--baud", std::to_string(GetParam())}};
};

TEST_P(UartLine, TheLongestWriteAndReadGoThrough) {
    const uint8_t psc[3] = {0xFF, 0xFF, 0xFF};
    ASSERT_EQ(comp_key(0, 3, psc), 0);
    const auto data = pexan::test::pattern(44, 14);
    EXPECT_EQ(write_42(0, 64, 44, data.data()), 0);
    uint8_t back[48] = {};
    EXPECT_EQ(read_42(0, 64, 48, back), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back));
    EXPECT_EQ(sim.requests().size(), 3u);  // one request each: nothing was cut up
}

// A read waits 700 ms and the 720 ms limit is checked after each empty one:
// a byte that comes 1.0 s after the one before is taken, none by 1.5 s fails
// at 1.4 s.
TEST_P(UartLine, ABytePausedUpToTheSilenceLimitIsTaken) {
    const struct {
        const char* fault;
        int16_t rc;
    } cases[] = {
        {"gap arg=1000", 0},    // after the answer's header
        {"gap arg=1500", -7},
        {"delay arg=1000", 0},  // before its start byte
        {"delay arg=1600", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.ok(std::string("fault ") + c.fault);
        int16_t flag = 0;
        const auto start = Clock::now();
        EXPECT_EQ(get_status(0, &flag), c.rc);
        const auto took = Clock::now() - start;
        if (c.rc != 0) {
            EXPECT_GE(took, std::chrono::milliseconds(1400));
            EXPECT_LT(took, std::chrono::milliseconds(1400 + 500));
            usleep(600 * 1000);  // the rest of the late answer goes by
        }
        EXPECT_EQ(get_status(0, &flag), 0);
        EXPECT_EQ(flag, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, UartLine, ::testing::Values(1200, 9600),
                         [](const auto& test) { return "At" + std::to_string(test.param); });

}  // namespace
