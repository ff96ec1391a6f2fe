// The SLE4442 and SLE4428 exports: each folds every failure into its own code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "card_ops.h"
#include "fake_reader.h"
#include "pexan.h"

namespace pexan {
namespace {

using test::Bytes;
using test::FakeReader;
using test::Reply;
using test::Request;
using test::UseTransport;
using test::be16;

// One export call with the code it must return; what labels failures, and call wraps fixed
// arguments so the cases can sit in a table.
struct ExportCase {
    const char* what;
    std::function<int16_t()> call;
    int16_t code;
};

// Shared output buffer, large enough for every length the cases pass, so the lambdas need no
// captures.
uint8_t g_buffer[2048];
const uint8_t g_psc[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Receives the counts from read_counter and read_counter28 in the table calls; its value is never
// checked.
int16_t g_count;

// Each export called with arguments that reach the reader.
std::vector<ExportCase> reaching_calls() {
    // Every argument set here passes the exports' own checks, so each call sends exactly one
    // request before the injected failure stops it.
    return {
        {"read_42", [] { return read_42(0, 0, 16, g_buffer); }, PEXAN_E_READ},
        {"write_42", [] { return write_42(0, 0, 16, g_buffer); }, PEXAN_E_WRITE},
        {"write_42_hex", [] { char t[] = "00112233"; return write_42_hex(0, 0, 4, t); }, PEXAN_E_WRITE},
        {"readp_42", [] { return readp_42(0, 4, g_buffer); }, PEXAN_E_READ},
        {"writep_42", [] { return writep_42(0, 0, 4, g_buffer); }, PEXAN_E_WRITE},
        {"comp_key", [] { return comp_key(0, 3, g_psc); }, PEXAN_E_PSC},
        {"comp_key_hex", [] { char t[] = "FFFFFF"; return comp_key_hex(0, 3, t); }, PEXAN_E_PSC},
        {"modify_key", [] { return modify_key(0, 3, g_psc); }, PEXAN_E_WRITE},
        {"modify_key_hex", [] { char t[] = "123456"; return modify_key_hex(0, 3, t); }, PEXAN_E_WRITE},
        {"read_key", [] { return read_key(0, 3, g_buffer); }, PEXAN_E_READ},
        {"read_counter", [] { return read_counter(0, &g_count); }, PEXAN_E_READ},
        {"check_42", [] { return check_42(0); }, PEXAN_E_CARD_TEST},
        {"read_28", [] { return read_28(0, 0, 16, g_buffer); }, PEXAN_E_READ},
        {"write_28", [] { return write_28(0, 0, 16, g_buffer); }, PEXAN_E_WRITE},
        {"readp_28", [] { return readp_28(0, 0, 16, g_buffer); }, PEXAN_E_READ},
        {"writep_28", [] { return writep_28(0, 0, 16, g_buffer); }, PEXAN_E_WRITE},
        {"comp_key28", [] { return comp_key28(0, 2, g_psc); }, PEXAN_E_PSC},
        {"modify_key28", [] { return modify_key28(0, 2, g_psc); }, PEXAN_E_WRITE},
        {"read_key28", [] { return read_key28(0, 2, g_buffer); }, PEXAN_E_READ},
        {"read_counter28", [] { return read_counter28(0, &g_count); }, PEXAN_E_READ},
        {"check_28", [] { return check_28(0); }, PEXAN_E_CARD_TEST},
    };
}

class FoldedFailure : public ::testing::TestWithParam<int16_t> {};

// Runs the whole table once per failure cause, with a fresh reader for each call so the request
// count covers that call only.
TEST_P(FoldedFailure, EveryExportReturnsItsOwnCode) {
    for (const ExportCase& c : reaching_calls()) {
        FakeReader reader;
        const int16_t failure = GetParam();
        // The card model is used instead of the script, so every request, however many an export
        // sends, gets the same failure.
        reader.card = [failure](const Request&) { return Reply{failure, {}}; };
        UseTransport use(reader);
        EXPECT_EQ(c.call(), c.code) << c.what;
        // One request shows the export stops at the first failure rather than going on to further
        // exchanges.
        EXPECT_EQ(reader.requests.size(), 1u) << c.what;
    }
}

// A reader status, a time-out and a malformed answer.
INSTANTIATE_TEST_SUITE_P(Causes, FoldedFailure, ::testing::Values(int16_t{8}, int16_t{-7}, int16_t{-3}));

// Each argument here is refused before any exchange: addresses past the end, negative or oversize
// lengths, bad or short hex text, and read_key28 lengths 3 and 0, the only refusals here that give
// PEXAN_E_REFUSED_LENGTH instead of the read code.
TEST(SleExports, RefusedArgumentsGiveTheExportsCodeWithNoExchange) {
    const ExportCase cases[] = {
        {"read_42 at 256", [] { return read_42(0, 256, 1, g_buffer); }, PEXAN_E_READ},
        {"read_42 of -1", [] { return read_42(0, 0, -1, g_buffer); }, PEXAN_E_READ},
        {"write_42 at 256", [] { return write_42(0, 256, 1, g_buffer); }, PEXAN_E_WRITE},
        {"readp_42 of 33", [] { return readp_42(0, 33, g_buffer); }, PEXAN_E_READ},
        {"writep_42 of 33", [] { return writep_42(0, 0, 33, g_buffer); }, PEXAN_E_WRITE},
        {"writep_42 at 32", [] { return writep_42(0, 32, 1, g_buffer); }, PEXAN_E_WRITE},
        {"writep_42 of 0", [] { return writep_42(0, 5, 0, g_buffer); }, PEXAN_E_WRITE},
        {"comp_key of 9", [] { return comp_key(0, 9, g_psc); }, PEXAN_E_PSC},
        {"modify_key of -1", [] { return modify_key(0, -1, g_psc); }, PEXAN_E_WRITE},
        {"write_42_hex, not hex", [] { char t[] = "0011ZZ"; return write_42_hex(0, 0, 3, t); }, PEXAN_E_WRITE},
        {"write_42_hex, text too short", [] { char t[] = "0011"; return write_42_hex(0, 0, 3, t); }, PEXAN_E_WRITE},
        {"write_42_hex of 257", [] { std::string t(514, '0'); return write_42_hex(0, 0, 257, t.data()); }, PEXAN_E_WRITE},
        {"write_42_hex of -1", [] { char t[] = "00"; return write_42_hex(0, 0, -1, t); }, PEXAN_E_WRITE},
        {"comp_key_hex, not hex", [] { char t[] = "12G456"; return comp_key_hex(0, 3, t); }, PEXAN_E_PSC},
        {"comp_key_hex of 7", [] { char t[] = "00112233445566"; return comp_key_hex(0, 7, t); }, PEXAN_E_PSC},
        {"modify_key_hex, not hex", [] { char t[] = "12345"; return modify_key_hex(0, 3, t); }, PEXAN_E_WRITE},
        {"modify_key_hex of 7", [] { char t[] = "00112233445566"; return modify_key_hex(0, 7, t); }, PEXAN_E_WRITE},
        {"read_28 at 1024", [] { return read_28(0, 1024, 1, g_buffer); }, PEXAN_E_READ},
        {"write_28 at 1024", [] { return write_28(0, 1024, 1, g_buffer); }, PEXAN_E_WRITE},
        {"readp_28 at 1024", [] { return readp_28(0, 1024, 1, g_buffer); }, PEXAN_E_READ},
        {"writep_28 at 1024", [] { return writep_28(0, 1024, 1, g_buffer); }, PEXAN_E_WRITE},
        {"comp_key28 of 9", [] { return comp_key28(0, 9, g_psc); }, PEXAN_E_PSC},
        {"modify_key28 of 9", [] { return modify_key28(0, 9, g_psc); }, PEXAN_E_WRITE},
        {"read_key28 of 3", [] { return read_key28(0, 3, g_buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"read_key28 of 0", [] { return read_key28(0, 0, g_buffer); }, PEXAN_E_REFUSED_LENGTH},
    };
    for (const ExportCase& c : cases) {
        FakeReader reader;
        UseTransport use(reader);
        EXPECT_EQ(c.call(), c.code) << c.what;
        // No answer is scripted, so an exchange would fail anyway; the empty log is what shows the
        // refusal came first.
        EXPECT_TRUE(reader.requests.empty()) << c.what;
    }
}

TEST(SleExports, CompKeyHexPresentsTheSpelledBytesAndUpperCasesTheText) {
    FakeReader reader;
    reader.answer();
    UseTransport use(reader);
    // A writable array, not a literal, because comp_key_hex rewrites the caller's text in place.
    char text[] = "a1b2C3";
    ASSERT_EQ(comp_key_hex(0, 3, text), 0);
    EXPECT_STREQ(text, "A1B2C3");
    ASSERT_EQ(reader.requests.size(), 1u);
    EXPECT_EQ(reader.requests[0].command, kCmdVerifyPsc);
    // Mixed-case digits convert to the same bytes 0xA1 0xB2 0xC3 that end the request data.
    EXPECT_EQ(reader.requests[0].data, (Bytes{0x25, 0x00, 0x00, 0x03, 0xA1, 0xB2, 0xC3}));
}

TEST(SleExports, WriteHexWritesTheConvertedBytes) {
    FakeReader reader;
    reader.answer();
    UseTransport use(reader);
    char text[] = "deadBEEF";
    ASSERT_EQ(write_42_hex(0, 36, 4, text), 0);
    ASSERT_EQ(reader.requests.size(), 1u);
    // In the expected data 0x00 0x24 is the start 36 and 0x00 0x04 the count 4, each high byte
    // first, followed by the four converted bytes.
    EXPECT_EQ(reader.requests[0].data, (Bytes{0x25, 0x00, 0x00, 0x24, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST(SleExports, ReadKeyStoresExactlyThreeBytesWhateverTheLength) {
    FakeReader reader;
    reader.answer({0x07, 0xA1, 0xB2, 0xC3});
    UseTransport use(reader);
    uint8_t out[8] = {};
    // The 0xEE fill marks bytes the export leaves alone; out[3] keeping it shows only three are
    // stored.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(read_key(0, 8, out), 0);
    // The answer's first byte 0x07 is dropped and the next three kept, even though 8 was asked
    // for.
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xA1, 0xB2, 0xC3, 0xEE}));
}

TEST(SleExports, ReadCounterCountsSetBitsForEitherFamily) {
    FakeReader reader;
    reader.answer({0x07});
    reader.answer({0x0F, 0x00, 0x00, 0x00});
    UseTransport use(reader);
    int16_t count = -1;
    ASSERT_EQ(read_counter(0, &count), 0);
    // 0x07 has three bits set, so the SLE4442 count is 3.
    EXPECT_EQ(count, 3);
    ASSERT_EQ(read_counter28(0, &count), 0);
    // 0x0F has four bits set and the three zero bytes add none, giving 4.
    EXPECT_EQ(count, 4);
    // read_counter28 sends only the two bytes 0x23 0x00 as data.
    EXPECT_EQ(reader.requests[1].data, (Bytes{0x23, 0x00}));
}

TEST(SleExports, ReadKey28ReadsTwoBytesAt1022) {
    FakeReader reader;
    reader.answer({0x12, 0x34});
    UseTransport use(reader);
    uint8_t out[2] = {};
    ASSERT_EQ(read_key28(0, 2, out), 0);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x12, 0x34}));
    ASSERT_EQ(reader.requests.size(), 1u);
    EXPECT_EQ(reader.requests[0].command, kCmdReadMemory);
    // After the 0x23 0x00 that leads the SLE4428 requests here, 0x03 0xFE is the start 1022 and
    // 0x00 0x02 the length 2.
    EXPECT_EQ(reader.requests[0].data, (Bytes{0x23, 0x00, 0x03, 0xFE, 0x00, 0x02}));
}

TEST(SleExports, ModifyKey28IsAMemoryWriteAt1022) {
    FakeReader reader;
    reader.answer();
    UseTransport use(reader);
    const uint8_t psc[2] = {0xAB, 0xCD};
    // The same 1022 address and length as read_key28, sent as a memory write with the two key
    // bytes appended.
    ASSERT_EQ(modify_key28(0, 2, psc), 0);
    ASSERT_EQ(reader.requests.size(), 1u);
    EXPECT_EQ(reader.requests[0].command, kCmdWriteMemory);
    EXPECT_EQ(reader.requests[0].data, (Bytes{0x23, 0x00, 0x03, 0xFE, 0x00, 0x02, 0xAB, 0xCD}));
}

struct HeaderCase {
    Bytes answer;
    int16_t expected;
};

// Only the first four of the eight bytes decide: trailing bytes 1 2 3 4 still pass, while a change
// in the fourth or the first header byte fails.
TEST(SleExports, Check42ComparesTheFirstFourOfEightBytes) {
    const HeaderCase cases[] = {
        {{0xA2, 0x13, 0x10, 0x91, 1, 2, 3, 4}, 0},
        {{0xA2, 0x13, 0x10, 0x90, 0, 0, 0, 0}, PEXAN_E_CARD_TEST},
        {{0x92, 0x23, 0x10, 0x91, 0, 0, 0, 0}, PEXAN_E_CARD_TEST},
        {{0xA2, 0x13, 0x10, 0x91}, PEXAN_E_CARD_TEST},  // a short answer is a failed read
    };
    for (const HeaderCase& c : cases) {
        FakeReader reader;
        reader.answer(c.answer);
        UseTransport use(reader);
        EXPECT_EQ(check_42(0), c.expected);
        ASSERT_EQ(reader.requests.size(), 1u);
        // Eight bytes requested from address 0, whatever the answer turns out to be.
        EXPECT_EQ(reader.requests[0].data, (Bytes{0x25, 0x00, 0x00, 0x00, 0x00, 0x08}));
    }
}

// The SLE4428 test reads four bytes from address 0 and needs all four to match; the SLE4442 header
// is rejected.
TEST(SleExports, Check28ComparesFourBytes) {
    const HeaderCase cases[] = {
        {{0x92, 0x23, 0x10, 0x91}, 0},
        {{0xA2, 0x13, 0x10, 0x91}, PEXAN_E_CARD_TEST},
        {{0x92, 0x23, 0x10, 0x90}, PEXAN_E_CARD_TEST},
    };
    for (const HeaderCase& c : cases) {
        FakeReader reader;
        reader.answer(c.answer);
        UseTransport use(reader);
        EXPECT_EQ(check_28(0), c.expected);
        ASSERT_EQ(reader.requests.size(), 1u);
        EXPECT_EQ(reader.requests[0].data, (Bytes{0x23, 0x00, 0x00, 0x00, 0x00, 0x04}));
    }
}

// 88 bytes take more than one exchange: the first succeeds, the second fails with status 8, and no
// third request follows.
TEST(SleExports, AFailingLaterChunkStillReportsTheExportsCode) {
    FakeReader reader;
    reader.answer();
    reader.fail(8);
    UseTransport use(reader);
    // The export returns its write code, not the raw status 8, even though part of the data went
    // through.
    EXPECT_EQ(write_42(0, 0, 88, g_buffer), PEXAN_E_WRITE);
    EXPECT_EQ(reader.requests.size(), 2u);
}

}  // namespace
}  // namespace pexan
