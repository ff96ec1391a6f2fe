// The library against the simulated reader over both backends of the CH375
// stand-in: its socket, and libusb on a device that umockdev emulates.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <unistd.h>

#include "pexan.h"
#include "sim_process.h"
#include "usb_access.h"

using pexan::test::ScopedEnv;
using pexan::test::SimProcess;
using pexan::test::UsbAccess;
using pexan::test::UsbBackend;

namespace {

class UsbLink : public ::testing::TestWithParam<UsbBackend> {
protected:
    void SetUp() override { ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0); }
    void TearDown() override { close_reader(); }
    SimProcess sim{{"--card", "sle4442", "--no-pty"}};
    UsbAccess usb{GetParam(), sim.usb()};
};

TEST_P(UsbLink, ReaderCommandsAnswer) {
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

TEST_P(UsbLink, AnswerFaultsGiveTheirCodes) {
    // "longer arg=40" makes a 62-byte packet: more than the 60 bytes of room.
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

TEST_P(UsbLink, NoAnswerFailsAfterTheReadTimeOut) {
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

TEST_P(UsbLink, ALateAnswerIsNeverTakenForTheNextRequests) {
    uint8_t head[8] = {}, tail[8] = {};
    ASSERT_EQ(read_42(0, 0, 8, head), 0);
    ASSERT_EQ(read_42(0, 248, 8, tail), 0);
    ASSERT_NE(std::memcmp(head, tail, 8), 0) << "the two reads must tell their answers apart";
    sim.ok("fault delay arg=3300");
    uint8_t got[8];
    EXPECT_EQ(read_42(0, 0, 8, got), -8);
    usleep(600 * 1000);  // the answer to the read above has come by now
    std::memset(got, 0xEE, sizeof got);
    EXPECT_EQ(read_42(0, 248, 8, got), 0);
    EXPECT_EQ(std::memcmp(got, tail, 8), 0) << "the late answer was taken";
    EXPECT_EQ(read_42(0, 0, 8, got), 0);
    EXPECT_EQ(std::memcmp(got, head, 8), 0);
}

TEST_P(UsbLink, ReaderUnpluggedFailsEveryExchange) {
    sim.ok("fault disconnect");
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -8);
    EXPECT_EQ(get_status(0, &flag), -3);  // the packet can no longer be sent
    EXPECT_EQ(close_reader(), 0);
    usb.replug();
    EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    EXPECT_EQ(get_status(0, &flag), 0);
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

    sim.ok("fault disconnect");
    int16_t flag = 1;
    EXPECT_NE(get_status(0, &flag), 0);
    EXPECT_EQ(close_reader(), 0);
    usb.replug();
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    EXPECT_EQ(psc_read_back(), "000000");
    int16_t attempts = -1;
    EXPECT_EQ(read_counter(0, &attempts), 0);
    EXPECT_EQ(attempts, 3);
}

TEST_P(UsbLink, CloseIsAlwaysZero) {
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(close_reader(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, UsbLink, ::testing::Values(UsbBackend::Socket, UsbBackend::Libusb),
                         [](const auto& test) { return std::string(pexan::test::backend_name(test.param)); });

TEST(UsbOpen, MissingSimulatorGivesMinusThirtyTwo) {
    ScopedEnv env("CH375_SIM", "/tmp/no-such-pexan-sim.sock");
    EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 9600), -32);
    char reason[200] = {};
    pexan_last_open_error(reason, sizeof reason);
    EXPECT_STREQ(reason, "the simulated reader at /tmp/no-such-pexan-sim.sock does not answer");
    EXPECT_EQ(close_reader(), 0);  // the mode stays USB after the failed open
}

}  // namespace
