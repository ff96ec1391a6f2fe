// Pexan.dll on a COM port under Wine: what only Windows shows (its port
// names, NUL, the shape of the Win32 read time-outs). COM1 (and COM12) lead
// to the simulator's pseudo-terminal, so every call goes through
// CreateFileA, the comm settings, PurgeComm, WriteFile and ReadFile. The
// cases every system shares are in tests/link/link_cases.cpp.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "link_bench.h"
#include "pexan.h"

namespace pexan::test {
namespace {

constexpr int16_t kCom12 = 11;  // "\\.\COM12", mapped to the same line
constexpr int16_t kCom9 = 8;    // "COM9", not mapped

// A missing byte ends a read once a ReadFile of 700 ms has returned empty
// after more than 720 ms: after about 1400 ms.
constexpr DWORD kSilenceLimitMs = 720 + 700 + 500;  // plus scheduling

// A byte 1.0 s after the one before is taken; none by 1.5 s ends the call
// at the end of the second empty ReadFile, as on Linux.
TEST_F(SerialLink, ByteTimeOutBounds) {
    open_com1();
    const struct {
        const char* fault;
        int16_t rc;
    } cases[] = {{"gap arg=1000", 0}, {"gap arg=1500", -7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim().ok(std::string("fault ") + c.fault);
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
TEST_F(SerialLink, PortNamesAndPaths) {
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
TEST_F(SerialLink, OpenFailuresGiveTheirCodes) {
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

}  // namespace
}  // namespace pexan::test
