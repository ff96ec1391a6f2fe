// Pexan.dll on a COM port under Wine: COM1 (and COM12) lead to the
// simulator's pseudo-terminal, so every call goes through CreateFileA,
// the comm settings, PurgeComm, WriteFile and ReadFile.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "pexan.h"
#include "sim_control.h"

using pexan::wintest::sim_ok;

namespace {

constexpr int16_t kCom1 = 0;
constexpr int16_t kCom12 = 11;  // "\\.\COM12", mapped to the same line
constexpr int16_t kCom20 = 19;  // "\\.\COM20", not mapped
constexpr int16_t kCom9 = 8;    // "COM9", not mapped

// A missing byte ends a read once a ReadFile of 700 ms has returned empty
// after more than 720 ms: after about 1400 ms.
constexpr DWORD kByteTimeoutMs = 720;
constexpr DWORD kSilenceLimitMs = 720 + 700 + 500;  // plus scheduling

class ComPort : public ::testing::Test {
protected:
    void SetUp() override { pexan::wintest::sim_reset(); }
    void TearDown() override { close_reader(); }
    static void open_com1(int32_t baud = 9600) { ASSERT_EQ(open_reader(0, kCom1, baud), 0); }
};

TEST_F(ComPort, ReaderCommandsAnswer) {
    open_com1();
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    uint8_t version[20] = {};
    EXPECT_EQ(read_version(0, 18, version), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "SIM-READER V2.10");
    EXPECT_EQ(power_on(0), 0);
    EXPECT_EQ(power_off(0), 0);
    EXPECT_EQ(cmd_beep(0, 16), 0);  // 0x10 in the data is doubled on the line
    EXPECT_EQ(sim_ok("history"), "74: 65: 71: 72: 36:1000");
    EXPECT_EQ(eject_card(0), 0);
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(power_on(0), 249);  // the reader's own status passes through
}

// A byte 1.0 s after the one before is taken; none by 1.5 s ends the call
// at the end of the second empty ReadFile, as on Linux.
TEST_F(ComPort, ByteTimeOutBounds) {
    open_com1();
    const struct {
        const char* fault;
        int16_t rc;
    } cases[] = {{"gap arg=1000", 0}, {"gap arg=1500", -7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim_ok(std::string("fault ") + c.fault);
        int16_t flag = 0;
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(get_status(0, &flag), c.rc);
        const DWORD took = ::GetTickCount() - start;
        if (c.rc != 0) {
            EXPECT_GE(took, 1400u - 16u);  // the tick counter's step
            EXPECT_LT(took, kSilenceLimitMs);
            ::Sleep(600);  // the rest of the answer goes by
        }
        EXPECT_EQ(get_status(0, &flag), 0);
    }
}

// Both name forms reach CreateFileA as they are; unknown selectors open COM1.
TEST_F(ComPort, PortNamesAndPaths) {
    const struct {
        int16_t selector;
        const char* path;
    } cases[] = {{kCom1, nullptr}, {kCom12, nullptr}, {55, nullptr}, {-1, nullptr},
                 {0, "COM1"}, {0, "\\\\.\\COM12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : std::to_string(c.selector));
        ASSERT_EQ(c.path ? open_reader_path(0, c.path, 9600) : open_reader(0, c.selector, 9600), 0);
        int16_t flag = 0;
        EXPECT_EQ(get_status(0, &flag), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(close_reader(), 0);
    }
}

// Every failed open leaves nothing open behind it. Wine takes every rate
// and opens a held port again, so -34 and -5 cannot be brought about here.
TEST_F(ComPort, OpenFailuresGiveTheirCodes) {
    const struct {
        int16_t selector;
        const char* path;
        int32_t baud;
        int16_t code;
    } cases[] = {
        {kCom9, nullptr, 9600, -32},       // no such port
        {kCom20, nullptr, 9600, -32},      // the "\\.\COMn" form, no such port
        {0, "C:\\no\\such\\port", 9600, -32},
        {0, "NUL", 9600, -33},             // opens, but is no serial port
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : std::to_string(c.selector));
        EXPECT_EQ(c.path ? open_reader_path(0, c.path, c.baud) : open_reader(0, c.selector, c.baud), c.code);
        EXPECT_EQ(close_reader(), -35);
    }
    open_com1();  // and so the port is free again
}

TEST_F(ComPort, CloseTwice) {
    open_com1();
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(close_reader(), -35);
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -3);  // nothing reaches a closed handle
    EXPECT_EQ(flag, 0);
}

// Each fault the reader's answer can carry gives its code within the byte
// time-out, leaves the destination untouched, and the next exchange works.
TEST_F(ComPort, AnswerFaultsGiveTheirCodes) {
    open_com1();
    const struct {
        const char* fault;
        int16_t code;
        bool waits;  // ends by the byte time-out, not at once
        DWORD settle_ms;
    } cases[] = {
        {"silent", -3, true, 0},
        {"stray", -3, false, 0},
        {"badcheck", -3, false, 0},
        {"undoubled", -3, false, 0},
        {"longlength", -3, false, 0},
        {"noend", -3, true, 0},
        {"wrongend", -3, false, 0},
        {"truncate", -7, true, 0},
        {"delay arg=2500", -3, true, 1500},  // the late answer is purged by the next request
        {"longer arg=40", -3, false, 0},     // more than the 18 bytes of room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim_ok(std::string("fault ") + c.fault);
        uint8_t version[20];
        std::memset(version, 0xEE, sizeof version);
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(read_version(0, 18, version), c.code);
        const DWORD took = ::GetTickCount() - start;
        if (c.waits) {
            EXPECT_GT(took, kByteTimeoutMs);
        }
        EXPECT_LT(took, c.waits ? kSilenceLimitMs : 500);
        for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
        if (c.settle_ms) ::Sleep(c.settle_ms);
        EXPECT_EQ(read_version(0, 18, version), 0);
    }
}

// The line going away mid-answer: ReadFile fails, or nothing more comes.
TEST_F(ComPort, DisconnectMidAnswer) {
    open_com1();
    sim_ok("fault disconnect arg=3");
    uint8_t version[20];
    std::memset(version, 0xEE, sizeof version);
    const int16_t rc = read_version(0, 18, version);
    EXPECT_TRUE(rc == -8 || rc == -7) << rc;
    for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(close_reader(), 0);
    open_com1();  // COM1 leads to the simulator's new line
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), 0);
}

TEST_F(ComPort, WrongRateGetsNoAnswer) {
    sim_ok("rate 19200");
    open_com1(9600);
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(close_reader(), 0);
    open_com1(19200);
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
}

// check_baud finds the reader's rate and leaves the port closed.
TEST_F(ComPort, CheckBaudFindsTheRate) {
    const struct {
        const char* rate;
        bool card;
        int32_t found;
    } cases[] = {{"9600", true, 9600}, {"9600", false, 9600}, {"115200", true, 115200}, {"57600", true, 57600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + (c.card ? " card" : " no card"));
        sim_ok(std::string("rate ") + c.rate);
        if (!c.card) sim_ok("remove");
        EXPECT_EQ(check_baud(kCom1, 0), c.found);
        EXPECT_EQ(close_reader(), -35);
        sim_ok("insert sle4442");
    }
}

TEST_F(ComPort, CheckBaudReturnsTheOpenCodeAtOnce) {
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(check_baud(kCom20, 0), -32);
    EXPECT_LT(::GetTickCount() - start, 300u);
}

TEST_F(ComPort, CheckBaudWithoutAReaderGivesMinusEighteen) {
    sim_ok("rate 600");  // a rate check_baud never tries
    EXPECT_EQ(check_baud(kCom1, 0), -18);
    EXPECT_EQ(close_reader(), -35);
}

TEST_F(ComPort, SetBaudThenCheckBaudFindsTheNewRate) {
    open_com1();
    EXPECT_EQ(set_baud(0, 19200), 0);
    EXPECT_EQ(sim_ok("history"), "38:00020105 58:");
    // The host port keeps its rate until opened again: the reader no longer answers.
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(check_baud(kCom1, 0), 19200);
}

}  // namespace
