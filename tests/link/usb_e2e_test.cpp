// The library against the simulated reader over the CH375 stand-in's socket.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "pexan.h"
#include "sim_process.h"

using pexan::test::ScopedEnv;
using pexan::test::SimProcess;

namespace {

class UsbLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0); }
    void TearDown() override { close_reader(); }
    SimProcess sim{{"--card", "sle4442", "--no-pty"}};
    ScopedEnv env{"CH375_SIM", sim.usb()};
};

TEST_F(UsbLink, ReaderCommandsAnswer) {
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    uint8_t version[20] = {};
    EXPECT_EQ(read_version(0, 18, version), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "SIM-READER V2.10");
    EXPECT_EQ(cmd_beep(0, 16), 0);
    EXPECT_EQ(power_on(0), 0);
    EXPECT_EQ(power_off(0), 0);
    EXPECT_EQ(sim.ok("history"), "74: 65: 36:1000 71: 72:");
    sim.ok("remove");
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(eject_card(0), 249);
}

TEST_F(UsbLink, AnswerFaultsGiveTheirCodes) {
    const struct {
        const char* fault;
        int16_t code;
    } cases[] = {
        {"stray", -3}, {"badcheck", -3}, {"longlength", -3}, {"noend", -3},
        {"wrongend", -3}, {"truncate", -3}, {"longer arg=40", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.ok(std::string("fault ") + c.fault);
        uint8_t version[20];
        std::memset(version, 0xEE, sizeof version);
        EXPECT_EQ(read_version(0, 18, version), c.code);
        for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
        EXPECT_EQ(read_version(0, 18, version), 0);
    }
}

TEST_F(UsbLink, NoAnswerFailsAfterTheReadTimeOut) {
    sim.ok("fault silent");
    const auto start = std::chrono::steady_clock::now();
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -8);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(3800));
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(UsbLink, ReaderUnpluggedFailsEveryExchange) {
    sim.ok("fault disconnect");
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -8);
    EXPECT_EQ(get_status(0, &flag), -3);  // the packet can no longer be sent
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);  // plugged in again
    EXPECT_EQ(get_status(0, &flag), 0);
}

TEST_F(UsbLink, CloseIsAlwaysZero) {
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(close_reader(), 0);
}

TEST(UsbOpen, MissingDeviceGivesMinusThirtyTwo) {
    {
        ScopedEnv env("CH375_SIM", "/tmp/no-such-pexan-sim.sock");
        EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 9600), -32);
        EXPECT_EQ(close_reader(), 0);  // the mode stays USB after the failed open
    }
    ::unsetenv("CH375_SIM");
    EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 9600), -32);
}

}  // namespace
