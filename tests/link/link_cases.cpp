// The link cases that hold on every system: the serial line (COM1) and the
// USB side, their commands, the faults an answer can carry and the codes
// they give, time-outs, and a reader that goes away and comes back. Built
// into the Linux end-to-end tests and into the Windows test program.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fault_cases.h"
#include "link_bench.h"

namespace pexan::test {
namespace {

using Clock = std::chrono::steady_clock;

uint32_t ms_since(Clock::time_point start) {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// One faulted exchange that fails with a code, after which the next one
// works without opening the reader again.
struct CodeCase {
    std::string line;  // the control line that queues the fault
    int16_t code;
    uint32_t wait_ms;  // the time-out it waits out, 0 for none
    uint32_t late_ms;  // a late answer still on its way this long after the request
};

int16_t code_of(Effect effect) {
    switch (effect) {
        case Effect::Malformed: return -3;
        case Effect::Timeout: return -7;
        case Effect::ReadFailed: return -8;
        default: return 0;
    }
}

// From the one fault list; on USB without the time-outs, which have cases of
// their own. Last, an answer longer than the 18 bytes of room the caller
// gives (on USB a 62-byte packet, more than the 60 a packet may carry).
std::vector<CodeCase> code_cases(Link link) {
    std::vector<CodeCase> cases;
    for (const FaultCase& fault : fault_cases()) {
        const SideEffect& side = fault.on(link);
        const int16_t code = code_of(side.effect);
        if (code == 0 || side.recovery == Recovery::Reopen) continue;
        if (link == Link::Usb && side.wait_ms > 0) continue;
        cases.push_back({fault_line(fault, link, 0), code, side.wait_ms, side.late_ms});
    }
    cases.push_back({"fault longer arg=40", -3, 0, 0});
    return cases;
}

// The faulted read_version gives the case's code and leaves the destination
// untouched; returns how long it took.
uint32_t faulted_read(SimControl& sim, const CodeCase& c) {
    sim.ok(c.line);
    uint8_t version[20];
    std::memset(version, 0xEE, sizeof version);
    const auto start = Clock::now();
    EXPECT_EQ(read_version(0, 18, version), c.code);
    const uint32_t took = ms_since(start);
    for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
    // The next request purges a late answer once it has come.
    if (c.late_ms) std::this_thread::sleep_until(start + std::chrono::milliseconds(c.late_ms + 500));
    EXPECT_EQ(read_version(0, 18, version), 0);
    return took;
}

// A card in the slot, and the reader's version.
void expect_card_and_version() {
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    uint8_t version[20] = {};
    EXPECT_EQ(read_version(0, 18, version), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "SIM-READER V2.10");
}

TEST_F(SerialLink, ReaderCommandsAnswer) {
    open_com1();
    expect_card_and_version();
    EXPECT_EQ(power_on(0), 0);
    EXPECT_EQ(power_off(0), 0);
    EXPECT_EQ(cmd_beep(0, 16), 0);  // 0x10 in the data is doubled on the line
    EXPECT_EQ(sim().ok("history"), "74: 65: 71: 72: 36:1000");
    EXPECT_EQ(eject_card(0), 0);
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(power_on(0), 249);  // the reader's own status passes through
}

// Each fault gives its code within the byte time-out (a missing byte ends
// the call at the end of the read that passes it), leaves the destination
// untouched, and the next exchange works again.
TEST_F(SerialLink, AnswerFaultsGiveTheirCodes) {
    open_com1();
    for (const CodeCase& c : code_cases(Link::Serial)) {
        SCOPED_TRACE(c.line);
        const uint32_t took = faulted_read(sim(), c);
        if (c.wait_ms) {
            EXPECT_GE(took + kSerialTiming.early, c.wait_ms);
            EXPECT_LT(took, c.wait_ms + kSerialTiming.late);
        } else {
            EXPECT_LT(took, kSerialTiming.at_once);
        }
    }
}

// The line going away mid-answer: the read fails, or nothing more comes.
TEST_F(SerialLink, DisconnectMidAnswer) {
    open_com1();
    sim().ok("fault disconnect arg=3");
    uint8_t version[20];
    std::memset(version, 0xEE, sizeof version);
    const int16_t rc = read_version(0, 18, version);
    EXPECT_TRUE(rc == -8 || rc == -7) << rc;
    for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(close_reader(), 0);
    sim().ok("status");  // answered once the simulator has made its new line
    open_com1();         // to which COM1 leads
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), 0);
}

TEST_F(SerialLink, CloseTwice) {
    open_com1();
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(close_reader(), -35);
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -3);  // nothing reaches a closed handle
    EXPECT_EQ(flag, 0);
}

TEST_F(SerialLink, WrongRateGetsNoAnswer) {
    sim().ok("rate 19200");
    open_com1(9600);
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(close_reader(), 0);
    open_com1(19200);
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
}

// check_baud finds the reader's rate, with or without a card, and leaves
// the port closed.
TEST_F(SerialLink, CheckBaudFindsTheRate) {
    const struct {
        const char* rate;
        bool card;
        int32_t found;
    } cases[] = {{"9600", true, 9600}, {"9600", false, 9600}, {"115200", true, 115200}, {"57600", true, 57600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + (c.card ? " card" : " no card"));
        sim().ok(std::string("rate ") + c.rate);
        if (!c.card) sim().ok("remove");
        EXPECT_EQ(check_baud(kCom1, 0), c.found);
        EXPECT_EQ(close_reader(), -35);
        sim().ok("insert sle4442");
    }
}

TEST_F(SerialLink, CheckBaudReturnsTheOpenCodeAtOnce) {
    const auto start = Clock::now();
    EXPECT_EQ(check_baud(kCom20, 0), -32);
    EXPECT_LT(ms_since(start), kSerialTiming.failed_open);
}

TEST_F(SerialLink, CheckBaudWithoutAReaderGivesMinusEighteen) {
    sim().ok("rate 600");  // a rate check_baud never tries
    EXPECT_EQ(check_baud(kCom1, 0), -18);
    EXPECT_EQ(close_reader(), -35);
}

TEST_F(SerialLink, SetBaudThenCheckBaudFindsTheNewRate) {
    open_com1();
    EXPECT_EQ(set_baud(0, 19200), 0);
    EXPECT_EQ(sim().ok("history"), "38:00020105 58:");
    // The host port keeps its rate until opened again: the reader no longer answers.
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(check_baud(kCom1, 0), 19200);
}

TEST_P(UsbLink, ReaderCommandsAnswer) {
    expect_card_and_version();
    EXPECT_EQ(cmd_beep(0, 16), 0);  // 0x10 is not escaped on USB
    EXPECT_EQ(power_on(0), 0);
    EXPECT_EQ(power_off(0), 0);
    EXPECT_EQ(sim().ok("history"), "74: 65: 36:1000 71: 72:");
    sim().ok("remove");
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(eject_card(0), 249);
}

TEST_P(UsbLink, AnswerFaultsGiveTheirCodes) {
    for (const CodeCase& c : code_cases(Link::Usb)) {
        SCOPED_TRACE(c.line);
        faulted_read(sim(), c);
    }
}

TEST_P(UsbLink, NoAnswerFailsAfterTheReadTimeOut) {
    sim().ok(fault_line(fault_named("no_answer"), Link::Usb, 0));
    const auto start = Clock::now();
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -8);
    const uint32_t took = ms_since(start);
    EXPECT_GE(took, kUsbTimeoutMs - 100);
    EXPECT_LT(took, kUsbTimeoutMs + 800);
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_P(UsbLink, ReaderUnpluggedFailsEveryExchange) {
    sim().ok("fault disconnect");
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -8);
    EXPECT_EQ(get_status(0, &flag), -3);  // the packet can no longer be sent
    EXPECT_EQ(close_reader(), 0);
    bench_->replug_usb();
    EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    EXPECT_EQ(get_status(0, &flag), 0);
}

TEST_P(UsbLink, CloseIsAlwaysZero) {
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(close_reader(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, UsbLink, ::testing::ValuesIn(usb_backends()),
                         [](const auto& test) { return test.param; });

}  // namespace
}  // namespace pexan::test
