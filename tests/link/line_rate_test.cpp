// Which rate a port may report back for the one asked.
#include <gtest/gtest.h>

#include "posix_baud.h"

namespace {

TEST(LineRate, ARoundedRateWithinTwoPercentIsAccepted) {
    const struct {
        int32_t asked, reported;
        bool accepted;
    } cases[] = {
        {9600, 9600, true},
        {9600, 9504, true},      // 1% slow
        {9600, 9696, true},      // 1% fast
        {9600, 9792, true},      // 2% exactly
        {9600, 9408, true},
        {9600, 9793, false},
        {9600, 9407, false},
        {115200, 117647, false}, // a divider that lands 2.1% off
        {115200, 115385, true},
        {1200, 0, false},
        {1200, -1, false},       // the rate cannot be read back
        {0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pexan::platform::rate_accepted(c.asked, c.reported), c.accepted) << c.asked << " " << c.reported;
}

}  // namespace
