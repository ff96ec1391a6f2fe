// Hex conversions, port names, rate codes and the version text: no reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "connection.h"
#include "pexan.h"

namespace {

// asc_hex takes non-const text because it upper-cases the string in place. A count of 2 means two
// bytes from four digits.
TEST(AscHex, ConvertsAndUpperCasesTheWholeText) {
    char text[] = "0a1fzz";
    uint8_t out[2] = {};
    EXPECT_EQ(asc_hex(text, out, 2), 0);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x1F);
    EXPECT_STREQ(text, "0A1FZZ");  // beyond the converted characters too
}

// The count is in bytes, two digits each. "12G4" with count 2 writes 0x12, stops at G with -18 and
// leaves the second byte alone. "\x81" "0" is split so the hex escape cannot swallow the 0. Counts
// of zero or below convert nothing and return 0.
TEST(AscHex, StopsAtTheFirstNonDigitKeepingEarlierBytes) {
    const struct {
        const char* text;
        int32_t count;
        int16_t rc;
        int written;
    } cases[] = {
        {"12G4", 2, -18, 1},
        {"123", 2, -18, 1},   // the terminating zero is not a digit
        {"1", 1, -18, 0},
        {"\x81" "0", 1, -18, 0},
        {"", 0, 0, 0},
        {"12", -1, 0, 0},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(asc_hex(text.data(), out, c.count), c.rc) << c.text;
        // The sentinel 0xEE marks bytes that were never written. Exactly the first written bytes
        // must differ from it.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i] != 0xEE, i < c.written) << c.text << " byte " << i;
        if (c.written) {
            EXPECT_EQ(out[0], 0x12) << c.text;
        }
    }
}

// Sixteen digits give eight bytes, and text that is already all digits comes back unchanged.
TEST(AscHex, CardNumberText) {
    char text[] = "2000123456789010";
    uint8_t out[8];
    ASSERT_EQ(asc_hex(text, out, 8), 0);
    const uint8_t want[] = {0x20, 0x00, 0x12, 0x34, 0x56, 0x78, 0x90, 0x10};
    EXPECT_EQ(std::memcmp(out, want, 8), 0);
    EXPECT_STREQ(text, "2000123456789010");
}

// The output is 2*count capitals plus a terminating zero. text[5] still holding 'x' shows nothing
// more was written.
TEST(HexAsc, WritesCapitalsAndATerminator) {
    const uint8_t bytes[] = {0x0A, 0xFF};
    char text[8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(hex_asc(bytes, text, 2), 0);
    EXPECT_EQ(std::string(text, 5), std::string("0AFF\0", 5));
    EXPECT_EQ(text[5], 'x');
}

// With a count of zero or below no byte is read, so a null input is accepted.
TEST(HexAsc, ZeroOrNegativeCountWritesOnlyTheZero) {
    for (int32_t count : {0, -1, -100}) {
        char text[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(hex_asc(nullptr, text, count), 0);
        EXPECT_EQ(text[0], '\0');
        EXPECT_EQ(text[1], 'x');
    }
}

TEST(AscAsc, CopiesExactlyCountBytes) {
    const uint8_t src[] = {1, 2, 3};
    uint8_t dst[4] = {9, 9, 9, 9};
    EXPECT_EQ(asc_asc(src, dst, 3), 0);
    EXPECT_EQ(dst[2], 3);
    EXPECT_EQ(dst[3], 9);
    EXPECT_EQ(asc_asc(src, dst, 0), 0);
}

TEST(PortSelector, NamesEachSelector) {
    const struct {
        int16_t selector;
        const char* name;
    } cases[] = {
        {0, "COM1"}, {8, "COM9"}, {9, "\\\\.\\COM10"}, {19, "\\\\.\\COM20"},
        {-1, "COM1"}, {20, "COM1"}, {99, "COM1"}, {101, "COM1"},
    };
    for (const auto& c : cases) EXPECT_EQ(pexan::port_name(c.selector), c.name) << c.selector;
}

// The ten listed rates map to codes 0 to 9 in order. Unlisted rates such as 600 or 0 get 3, the
// code for 9600.
TEST(BaudCode, TableAndDefault) {
    const struct {
        int32_t rate;
        uint8_t code;
    } cases[] = {{1200, 0}, {2400, 1}, {4800, 2}, {9600, 3}, {14400, 4}, {19200, 5},
                 {28800, 6}, {38400, 7}, {57600, 8}, {115200, 9}, {600, 3}, {0, 3}};
    for (const auto& c : cases) EXPECT_EQ(pexan::baud_code(c.rate), c.code) << c.rate;
}

// 18 characters plus the terminating zero make 19 bytes. buffer[19] keeps its 'x', so nothing is
// written past them.
TEST(Identity, VersionTextIsNineteenBytes) {
    char buffer[24];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(dll_version(buffer), 0);
    EXPECT_EQ(std::string(buffer, 19), std::string("PXCARDDLL--VER1.21\0", 19));
    EXPECT_EQ(buffer[19], 'x');
}

// mod_address returns 0, yet get_address afterwards still gives 0.
TEST(Identity, AddressIsAlwaysZero) {
    EXPECT_EQ(get_address(), 0);
    EXPECT_EQ(mod_address(0, 5), 0);
    EXPECT_EQ(get_address(), 0);
}

TEST(ReaderMemory, BoundsAreCheckedBeforeSending) {
    const uint8_t data[246] = {};
    // No link is open: anything sent would fail with -3, so -48 proves nothing went out.
    EXPECT_EQ(pexan::reader_write_memory(4097, 1, data), -48);
    EXPECT_EQ(pexan::reader_write_memory(-1, 1, data), -48);
    EXPECT_EQ(pexan::reader_write_memory(0, 0, data), -48);
    EXPECT_EQ(pexan::reader_write_memory(0, 246, data), -48);
    EXPECT_EQ(pexan::reader_write_memory(4096, 245, data), -3);
}

TEST(Beep, DurationOutOfRangeSendsNothing) {
    // Durations from 0 to 3276 are accepted. 3277 and -1 are refused with -48 before anything is
    // sent.
    EXPECT_EQ(cmd_beep(0, 3277), -48);
    EXPECT_EQ(cmd_beep(0, -1), -48);
    EXPECT_EQ(cmd_beep(0, 0), -3);  // in range: sent, and fails on the closed link
}

// With nothing open, get_status sets the flag to 0 and returns -3. close_reader returns -35
// instead.
TEST(ClosedLink, EveryExchangeFailsWithMinusThree) {
    int16_t flag = 7;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(power_on(0), -3);
    EXPECT_EQ(close_reader(), -35);
}

}  // namespace
