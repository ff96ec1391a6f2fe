// Pexan.dll on USB under Wine: CH375DLL.dll reaches the simulator over
// the loopback TCP port named by CH375_SIM.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "pexan.h"
#include "sim_control.h"

using pexan::wintest::ScopedEnv;
using pexan::wintest::sim_ok;

namespace {

class UsbLink : public ::testing::Test {
protected:
    void SetUp() override {
        pexan::wintest::sim_reset();
        ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    }
    void TearDown() override { close_reader(); }
};

TEST_F(UsbLink, ReaderCommandsAnswer) {
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    uint8_t version[20] = {};
    EXPECT_EQ(read_version(0, 18, version), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "SIM-READER V2.10");
    EXPECT_EQ(cmd_beep(0, 16), 0);  // 0x10 is not escaped on USB
    EXPECT_EQ(power_on(0), 0);
    EXPECT_EQ(power_off(0), 0);
    EXPECT_EQ(sim_ok("history"), "74: 65: 36:1000 71: 72:");
    sim_ok("remove");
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
        sim_ok(std::string("fault ") + c.fault);
        uint8_t version[20];
        std::memset(version, 0xEE, sizeof version);
        EXPECT_EQ(read_version(0, 18, version), c.code);
        for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
        EXPECT_EQ(read_version(0, 18, version), 0);
    }
}

TEST_F(UsbLink, NoAnswerFailsAfterTheReadTimeOut) {
    sim_ok("fault silent");
    const DWORD start = ::GetTickCount();
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -8);
    const DWORD took = ::GetTickCount() - start;
    EXPECT_GE(took, 2900u);
    EXPECT_LT(took, 3800u);
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(UsbLink, ReaderUnpluggedFailsEveryExchange) {
    sim_ok("fault disconnect");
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
    for (const char* where : {"1", "not-a-port", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(where ? where : "unset");
        ScopedEnv env("CH375_SIM", where);
        EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 9600), -32);
        EXPECT_EQ(close_reader(), 0);  // the mode stays USB after the failed open
    }
}

}  // namespace
