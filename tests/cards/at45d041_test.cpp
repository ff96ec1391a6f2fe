// The AT45D041 status test, range checks and page/offset transfers.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "at45d041.h"
#include "card_ops.h"
#include "fake_reader.h"
#include "frame_codec.h"
#include "pexan.h"

namespace pexan {
namespace {

using test::Bytes;
using test::FakeReader;
using test::Reply;
using test::UseTransport;

// One scripted status test: the replies fed in order, the code check_45d041 must return, and how
// many requests it may send.
struct StatusCase {
    const char* what;
    std::vector<Reply> answers;
    int16_t expected;
    std::size_t exchanges;
};

// 0x9C is accepted at once. FF and 00 are retried up to three requests in all, so the fourth
// scripted 9C is never read. A non-zero reader status, a transport error or a reply without a
// status byte ends the test at once, and two status bytes count as malformed.
TEST(At45Status, ThreeTriesForAPlausibleStatus) {
    const StatusCase cases[] = {
        {"FF, 00, 9C", {{0, {0xFF}}, {0, {0x00}}, {0, {0x9C}}}, 0, 3},
        {"9C at once", {{0, {0x9C}}}, 0, 1},
        {"three FF", {{0, {0xFF}}, {0, {0xFF}}, {0, {0xFF}}, {0, {0x9C}}}, PEXAN_E_CARD_TEST, 3},
        {"reader status 5", {{5, {}}}, 5, 1},
        {"time-out first", {{-7, {}}}, -7, 1},
        {"00, then malformed", {{0, {0x00}}, {-3, {}}}, -3, 2},
        {"no status byte", {{0, {}}, {0, {0x9C}}}, PEXAN_E_CARD_TEST, 1},
        {"two status bytes", {{0, {0x9C, 0x9C}}}, frame::kMalformed, 1},
    };
    for (const StatusCase& c : cases) {
        FakeReader reader;
        reader.script.assign(c.answers.begin(), c.answers.end());
        UseTransport use(reader);
        EXPECT_EQ(check_45d041(0), c.expected) << c.what;
        EXPECT_EQ(reader.requests.size(), c.exchanges) << c.what;
        // Every try sends the same request body.
        for (const auto& r : reader.requests) EXPECT_EQ(r.body(), (Bytes{0x00, 0x7D, 0x01, 0x15, 0x69})) << c.what;
    }
}

// Only a status-0 reply of exactly one byte is copied, and only into out[0]. A longer, empty or
// failed reply returns PEXAN_E_READ and leaves out untouched. The request offers room for one
// byte.
TEST(At45Status, ReadregCopiesExactlyTheOneStatusByte) {
    const std::pair<Reply, int16_t> cases[] = {
        {{0, {0x9C}}, 0}, {{0, {0x9C, 0x01}}, PEXAN_E_READ}, {{0, {}}, PEXAN_E_READ}, {{5, {}}, PEXAN_E_READ}};
    for (const auto& [answer, expected] : cases) {
        FakeReader reader;
        reader.script.push_back(answer);
        UseTransport use(reader);
        uint8_t out[2] = {0xEE, 0xEE};
        EXPECT_EQ(readreg_45d041(0, out), expected);
        EXPECT_EQ(out[0], expected == 0 ? 0x9C : 0xEE);
        EXPECT_EQ(out[1], 0xEE);
        EXPECT_EQ(reader.requests[0].room, 1u);
    }
}

struct TransferRefusal {
    uint16_t page;
    uint16_t offset;
    int32_t length;
};

// Pages run from 0 to 2047 and offsets from 0 to 263. 2047/263 with two bytes runs past the card's
// last byte, and zero or negative lengths are refused. Write answers PEXAN_E_RANGE and read
// answers PEXAN_E_READ, both before any request.
TEST(At45Transfer, RangeRefusalsSendNothing) {
    const TransferRefusal cases[] = {{2048, 0, 1}, {0, 264, 1}, {2047, 263, 2}, {0, 0, 0}, {0, 0, -5}};
    uint8_t buffer[4] = {};
    for (const TransferRefusal& c : cases) {
        FakeReader reader;
        UseTransport use(reader);
        EXPECT_EQ(write_45d041(0, c.page, c.offset, c.length, buffer), PEXAN_E_RANGE) << c.page << "/" << c.offset;
        EXPECT_EQ(read_45d041(0, c.page, c.offset, c.length, buffer), PEXAN_E_READ) << c.page << "/" << c.offset;
        EXPECT_TRUE(reader.requests.empty()) << c.page << "/" << c.offset;
    }
}

TEST(At45Transfer, AFailedStatusTestRefusesTheTransfer) {
    const std::vector<Reply> no_card{{0, {0xFF}}, {0, {0xFF}}, {0, {0xFF}}};
    uint8_t buffer[4] = {};
    FakeReader writer;
    writer.script.assign(no_card.begin(), no_card.end());
    UseTransport use(writer);
    // Three FF replies fail the status test, and the write reports this as PEXAN_E_RANGE after
    // those three requests.
    EXPECT_EQ(write_45d041(0, 0, 0, 4, buffer), PEXAN_E_RANGE);
    EXPECT_EQ(writer.requests.size(), 3u);

    FakeReader lost;
    lost.fail(-7);
    UseTransport use_lost(lost);
    EXPECT_EQ(write_45d041(0, 0, 0, 4, buffer), PEXAN_E_RANGE);  // the status test's own code is not kept
    EXPECT_EQ(read_45d041(0, 0, 0, 4, buffer), PEXAN_E_READ);
}

// at45_read takes the reader directly. The body holds page and offset as big-endian pairs followed
// by the count, so page 2047 at offset 260 with 4 bytes becomes 07 FF 01 04 04. The reply lands in
// out in order.
TEST(At45Transfer, ReadRequestBodiesAndPlacement) {
    struct Case {
        uint16_t page, offset;
        uint8_t count;
        Bytes body;
    };
    const Case cases[] = {
        {1, 0, 10, {0x00, 0x76, 0x06, 0x15, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x6E}},
        {2047, 260, 4, {0x00, 0x76, 0x06, 0x15, 0x07, 0xFF, 0x01, 0x04, 0x04, 0x9C}},
    };
    for (const Case& c : cases) {
        FakeReader reader;
        reader.answer({0x9C});
        Bytes data(c.count);
        std::iota(data.begin(), data.end(), uint8_t{1});
        reader.answer(data);
        Bytes out(c.count);
        ASSERT_EQ(at45_read(reader, c.page, c.offset, c.count, out.data()), 0);
        ASSERT_EQ(reader.requests.size(), 2u);
        EXPECT_EQ(reader.requests[1].body(), c.body);
        EXPECT_EQ(out, data);
    }
}

// Starting at page 0 offset 240, 100 bytes split into 48, 48 and 4. The first chunk ends 288 bytes
// in, past the 264-byte page, so the second starts at page 1 offset 24 (0x18) and the third at
// offset 72 (0x48). They land in out at 0, 48 and 96.
TEST(At45Transfer, ReadAcrossPagesLandsEachChunkAtItsDistance) {
    FakeReader reader;
    reader.answer({0x9C});
    reader.answer(Bytes(48, 0xA0));
    reader.answer(Bytes(48, 0xA1));
    reader.answer(Bytes(4, 0xA2));
    Bytes out(100);
    UseTransport use(reader);
    ASSERT_EQ(read_45d041(0, 0, 240, 100, out.data()), 0);
    ASSERT_EQ(reader.requests.size(), 4u);
    EXPECT_EQ(reader.requests[2].data, (Bytes{0x15, 0x00, 0x01, 0x00, 0x18, 48}));
    EXPECT_EQ(reader.requests[3].data, (Bytes{0x15, 0x00, 0x01, 0x00, 0x48, 4}));
    EXPECT_EQ(out[47], 0xA0);
    EXPECT_EQ(out[48], 0xA1);
    EXPECT_EQ(out[96], 0xA2);
    EXPECT_EQ(out[99], 0xA2);
}

// Writes go in 44-byte chunks behind a six-byte header, so 100 bytes make frames of 50, 50 and 6
// plus 12. data[6] is the first payload byte and data[5] is the chunk's count.
TEST(At45Transfer, WriteChunksAndTheirFrameLengths) {
    FakeReader reader;
    reader.answer({0x9C});
    for (int i = 0; i < 3; ++i) reader.answer();
    Bytes data(100);
    std::iota(data.begin(), data.end(), uint8_t{0});
    UseTransport use(reader);
    ASSERT_EQ(write_45d041(0, 3, 0, 100, data.data()), 0);
    ASSERT_EQ(reader.requests.size(), 4u);
    EXPECT_EQ(reader.requests[1].data.size(), 50u);
    EXPECT_EQ(reader.requests[2].data.size(), 50u);
    EXPECT_EQ(reader.requests[3].data.size(), 18u);
    EXPECT_EQ(reader.requests[2].data[6], 44);  // the second chunk starts with byte 44 of the run
    EXPECT_EQ(reader.requests[3].data[5], 12);
}

// Page 16 and offset 16 each go in as 00 10, followed by the count 02 and the two data bytes.
TEST(At45Transfer, WriteBodyOfTheWorkedExample) {
    FakeReader reader;
    reader.answer({0x9C});
    reader.answer();
    const uint8_t data[2] = {0xAA, 0x55};
    ASSERT_EQ(at45_write(reader, 16, 16, 2, data), 0);
    EXPECT_EQ(reader.requests[1].body(), (Bytes{0x00, 0x75, 0x08, 0x15, 0x00, 0x10, 0x00, 0x10, 0x02, 0xAA, 0x55, 0x95}));
}

// A failed second chunk returns its status 8 unchanged, and the third chunk is never sent. In the
// read, a 47-byte reply to a 48-byte chunk gives PEXAN_E_READ with no further request.
TEST(At45Transfer, AFailingChunkEndsTheTransfer) {
    const uint8_t data[100] = {};
    FakeReader writer;
    writer.answer({0x9C});
    writer.answer();
    writer.fail(8);
    writer.answer();
    UseTransport use(writer);
    EXPECT_EQ(write_45d041(0, 0, 0, 100, data), 8);  // passed through
    EXPECT_EQ(writer.requests.size(), 3u);

    uint8_t out[100] = {};
    FakeReader reader;
    reader.answer({0x9C});
    reader.answer(Bytes(47));  // short answer
    UseTransport use_reader(reader);
    EXPECT_EQ(read_45d041(0, 0, 0, 100, out), PEXAN_E_READ);
    EXPECT_EQ(reader.requests.size(), 2u);
}

// Page 2047 offset 263 is the card's last byte, so the read takes one status test and one
// single-byte chunk.
TEST(At45Transfer, LastByteOfTheCardIsOneChunk) {
    FakeReader reader;
    reader.answer({0x9C});
    reader.answer({0x77});
    uint8_t out = 0;
    UseTransport use(reader);
    ASSERT_EQ(read_45d041(0, 2047, 263, 1, &out), 0);
    EXPECT_EQ(out, 0x77);
    EXPECT_EQ(reader.requests.size(), 2u);
}

}  // namespace
}  // namespace pexan
