// The generic card operations against a recording fake reader.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>

#include "card_ops.h"
#include "fake_reader.h"
#include "frame_codec.h"
#include "pexan.h"

namespace pexan {
namespace {

using test::Bytes;
using test::FakeReader;
using test::be16;

// Returns n bytes counting up from first, wrapping past 0xFF because the element type is uint8_t;
// for example sequence(45, 1) is 1 through 45, so any byte that lands at the wrong offset shows up
// as a wrong value.
Bytes sequence(std::size_t n, uint8_t first) {
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// One call of an operation, the answer the fake reader gives to its single exchange, and the exact
// frame body that request must encode; tests that only check the returned status leave body empty.
struct BodyCase {
    const char* what;
    std::function<int16_t(FakeReader&)> run;
    Bytes answer;
    Bytes body;
};

// In every expected body the data part follows the command and a length byte, with the type code,
// a zero, and big-endian fields (address then count, for example 0x00 0x24 = 36 and 0x00 0x08 =
// 8). The last byte is the XOR of all bytes before it: for the read, 0x76^0x06^0x25^0x24^0x08 =
// 0x79. The SLE4442 protection read carries only a count, and the security-memory reads carry no
// address or count.
TEST(CardOps, RequestBodiesOfTheWorkedExamples) {
    // Eight payload bytes for the write case; they reappear between the count field and the check
    // byte of its expected body.
    static const uint8_t written[8] = {0x20, 0x00, 0x12, 0x34, 0x56, 0x78, 0x90, 0x10};
    const BodyCase cases[] = {
        {"SLE4442 read of 8 at 36",
         [](FakeReader& r) { uint8_t out[8]; return card_read_memory(r, kTypeSle4442, 36, 8, out); }, Bytes(8),
         {0x00, 0x76, 0x06, 0x25, 0x00, 0x00, 0x24, 0x00, 0x08, 0x79}},
        {"SLE4442 write of 8 at 36", [](FakeReader& r) { return card_write_memory(r, kTypeSle4442, 36, 8, written); },
         {},
         {0x00, 0x75, 0x0E, 0x25, 0x00, 0x00, 0x24, 0x00, 0x08, 0x20, 0x00, 0x12, 0x34, 0x56, 0x78, 0x90, 0x10,
          0xDA}},
        {"SLE4442 protection read of 4",
         [](FakeReader& r) { uint8_t out[4]; return card_read_protection(r, kTypeSle4442, 0, 4, out); }, Bytes(4),
         {0x00, 0x78, 0x04, 0x25, 0x00, 0x00, 0x04, 0x5D}},
        {"SLE4442 security memory",
         [](FakeReader& r) { uint8_t out[3]; return card_read_psc(r, kTypeSle4442, out); }, Bytes(4),
         {0x00, 0x7C, 0x02, 0x25, 0x00, 0x5B}},
        {"SLE4428 security memory",
         [](FakeReader& r) { int16_t n; return card_read_error_counter(r, kTypeSle4428, &n); }, Bytes(1),
         {0x00, 0x7C, 0x02, 0x23, 0x00, 0x5D}},
    };
    // Each case gets a fresh reader, so the one-request assertion is not thrown off by earlier
    // cases' exchanges.
    for (const BodyCase& c : cases) {
        FakeReader reader;
        reader.answer(c.answer);
        EXPECT_EQ(c.run(reader), 0) << c.what;
        ASSERT_EQ(reader.requests.size(), 1u) << c.what;
        EXPECT_EQ(reader.requests[0].body(), c.body) << c.what;
    }
}

// A read of 49 at address 10 splits into a 48-byte chunk and a 1-byte chunk at 58 (10 + 48). The
// 0x55 fill is a sentinel: out[49] keeping it proves nothing is written past the 49 bytes asked
// for, and each chunk is offered room for its own count only.
TEST(CardOps, ReadChunksLandAtTheirOffsetsWithRoomForTheirCountOnly) {
    FakeReader reader;
    // Answers are consumed in order: the first fills out[0..47] with 0..47 and the second puts
    // 0xEE at offset 48.
    reader.answer(sequence(48, 0));
    reader.answer({0xEE});
    std::array<uint8_t, 50> out{};
    out.fill(0x55);
    ASSERT_EQ(card_read_memory(reader, 0x02, 10, 49, out.data()), 0);
    ASSERT_EQ(reader.requests.size(), 2u);
    // be16 at offset 2 is the address field and at offset 4 the count field of the data part.
    EXPECT_EQ(be16(reader.requests[1].data, 2), 58);
    EXPECT_EQ(be16(reader.requests[1].data, 4), 1);
    EXPECT_EQ(reader.requests[0].room, 48u);
    EXPECT_EQ(reader.requests[1].room, 1u);
    EXPECT_EQ(out[47], 47);
    EXPECT_EQ(out[48], 0xEE);
    EXPECT_EQ(out[49], 0x55);
}

// Writes split at 44 bytes, so 45 bytes at 100 become a full chunk and a one-byte chunk; a full
// chunk's data part is 6 header bytes plus 44 payload bytes.
TEST(CardOps, WriteChunksCarryTheirSourceBytes) {
    FakeReader reader;
    // Write answers carry no data; one empty answer is queued per chunk.
    reader.answer();
    reader.answer();
    const Bytes source = sequence(45, 1);
    ASSERT_EQ(card_write_memory(reader, kTypeSle4428, 100, 45, source.data()), 0);
    ASSERT_EQ(reader.requests.size(), 2u);
    EXPECT_EQ(reader.requests[0].data.size(), 50u);  // the frame length byte of a full chunk
    EXPECT_EQ(Bytes(reader.requests[0].data.begin() + 6, reader.requests[0].data.end()), Bytes(source.begin(), source.begin() + 44));
    // The second chunk's address is 0x0090 = 144 = 100 + 44, its count is 1, and its payload is
    // source[44], which sequence(45, 1) makes 45.
    EXPECT_EQ(reader.requests[1].data, (Bytes{0x23, 0x00, 0x00, 0x90, 0x00, 0x01, 45}));
}

// On SLE4428 each protection address returns two bytes, so 30 addresses fill 60 bytes. The first
// chunk covers 24 addresses (48 bytes of room) and the second starts at 524 = 500 + 24 with a
// count of 6 addresses, whose 12 bytes fill out[48..59].
TEST(CardOps, Sle4428ProtectionReadTakesTwoBytesPerAddress) {
    FakeReader reader;
    reader.answer(Bytes(48, 0x11));
    reader.answer(Bytes(12, 0x22));
    std::array<uint8_t, 60> out{};
    ASSERT_EQ(card_read_protection(reader, kTypeSle4428, 500, 30, out.data()), 0);
    ASSERT_EQ(reader.requests.size(), 2u);
    EXPECT_EQ(reader.requests[1].command, kCmdReadProtection);
    EXPECT_EQ(be16(reader.requests[1].data, 2), 524);
    EXPECT_EQ(be16(reader.requests[1].data, 4), 6);
    EXPECT_EQ(reader.requests[0].room, 48u);
    EXPECT_EQ(out[47], 0x11);
    EXPECT_EQ(out[48], 0x22);
    EXPECT_EQ(out[59], 0x22);
}

// A read of 144 is three 48-byte chunks. The second exchange fails with 8, the call returns that
// status unchanged, and the third answer is never requested. out[48] stays at its zero initial
// value while the first chunk's bytes remain. The write of 100 (chunks of 44, 44 and 12) stops the
// same way at its second chunk.
TEST(CardOps, FailureInALaterChunkStopsWithItsCodeAndKeepsEarlierChunks) {
    FakeReader reader;
    reader.answer(Bytes(48, 0xAB));
    reader.fail(8);
    reader.answer(Bytes(48));
    std::array<uint8_t, 144> out{};
    EXPECT_EQ(card_read_memory(reader, 0x07, 0, 144, out.data()), 8);
    EXPECT_EQ(reader.requests.size(), 2u);
    EXPECT_EQ(out[47], 0xAB);
    EXPECT_EQ(out[48], 0x00);

    FakeReader writer;
    writer.answer();
    writer.fail(frame::kTimeout);
    const Bytes source(100, 1);
    EXPECT_EQ(card_write_memory(writer, 0x07, 0, 100, source.data()), frame::kTimeout);
    EXPECT_EQ(writer.requests.size(), 2u);
}

// A zero length still sends one request with a count of 0, so the reader's status decides the
// result; a null buffer is accepted because nothing is copied. The write's data part is just the 6
// header bytes.
TEST(CardOps, LengthZeroExchangesOneEmptyRequest) {
    FakeReader reader;
    reader.fail(9);
    EXPECT_EQ(card_read_memory(reader, kTypeSle4442, 4, 0, nullptr), 9);
    ASSERT_EQ(reader.requests.size(), 1u);
    EXPECT_EQ(be16(reader.requests[0].data, 4), 0);

    FakeReader writer;
    writer.answer();
    EXPECT_EQ(card_write_memory(writer, kTypeSle4442, 4, 0, nullptr), 0);
    ASSERT_EQ(writer.requests.size(), 1u);
    EXPECT_EQ(writer.requests[0].data.size(), 6u);
}

// A call that must be refused, paired with the code it must return.
struct RefusalCase {
    const char* what;
    std::function<int16_t(FakeReader&)> run;
    int16_t expected;
};

// The cases bound addresses to 0..255 on SLE4442 and 0..1023 on SLE4428, refuse negative lengths,
// and keep SLE4442 protection access inside 32 addresses. A start beyond the area gives
// PEXAN_E_RANGE, while a length that overruns it (31 + 2) or is zero gives PEXAN_E_REFUSED_LENGTH.
// PSC lengths of 9 or below zero are refused as well.
TEST(CardOps, BoundsAreRefusedBeforeAnythingIsSent) {
    // Static storage lets the capture-less lambdas refer to the buffer.
    static uint8_t buffer[64];
    const RefusalCase cases[] = {
        {"SLE4442 read at 256", [](FakeReader& r) { return card_read_memory(r, kTypeSle4442, 256, 1, buffer); }, PEXAN_E_RANGE},
        {"SLE4442 write at 256", [](FakeReader& r) { return card_write_memory(r, kTypeSle4442, 256, 1, buffer); }, PEXAN_E_RANGE},
        {"SLE4428 read at 1024", [](FakeReader& r) { return card_read_memory(r, kTypeSle4428, 1024, 1, buffer); }, PEXAN_E_RANGE},
        {"SLE4428 write at 1024", [](FakeReader& r) { return card_write_memory(r, kTypeSle4428, 1024, 1, buffer); }, PEXAN_E_RANGE},
        {"SLE4428 protection read at 1024", [](FakeReader& r) { return card_read_protection(r, kTypeSle4428, 1024, 1, buffer); }, PEXAN_E_RANGE},
        {"SLE4428 protection write at 1024", [](FakeReader& r) { return card_write_protection(r, kTypeSle4428, 1024, 1, buffer); }, PEXAN_E_RANGE},
        {"negative read length", [](FakeReader& r) { return card_read_memory(r, 0x02, 0, -1, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"negative write length", [](FakeReader& r) { return card_write_memory(r, 0x02, 0, -32768, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"SLE4442 protection write 31+2", [](FakeReader& r) { return card_write_protection(r, kTypeSle4442, 31, 2, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"SLE4442 protection write of 0", [](FakeReader& r) { return card_write_protection(r, kTypeSle4442, 0, 0, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"SLE4442 protection write at 32", [](FakeReader& r) { return card_write_protection(r, kTypeSle4442, 32, 1, buffer); }, PEXAN_E_RANGE},
        {"SLE4442 protection read of 33", [](FakeReader& r) { return card_read_protection(r, kTypeSle4442, 0, 33, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"SLE4442 protection read of -1", [](FakeReader& r) { return card_read_protection(r, kTypeSle4442, 0, -1, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"PSC of 9 bytes", [](FakeReader& r) { return card_verify_psc(r, kTypeSle4442, 9, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"PSC of -1 bytes", [](FakeReader& r) { return card_verify_psc(r, kTypeSle4428, -1, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"SLE4442 change to 9 bytes", [](FakeReader& r) { return card_change_psc(r, kTypeSle4442, 9, buffer); }, PEXAN_E_REFUSED_LENGTH},
        {"SLE4428 change to 9 bytes", [](FakeReader& r) { return card_change_psc(r, kTypeSle4428, 9, buffer); }, PEXAN_E_REFUSED_LENGTH},
    };
    for (const RefusalCase& c : cases) {
        FakeReader reader;
        EXPECT_EQ(c.run(reader), c.expected) << c.what;
        // An empty request list shows that each check runs before any exchange.
        EXPECT_TRUE(reader.requests.empty()) << c.what;
    }
}

// The head is compared as a prefix of the data part only, so cases need not spell out payloads.
struct SentCase {
    const char* what;
    std::function<int16_t(FakeReader&)> run;
    uint8_t command;
    Bytes head;  // leading bytes of the data part
};

// Only the start address is bounded: a read at 255 for 10 runs past the SLE4442 end and is still
// sent, and EEPROM type codes are not bounded at all (60000 = 0xEA60). The SLE4442 protection edge
// cases 31 + 1 and a read of 32 sit exactly at the area's end and pass.
TEST(CardOps, OnlyTheStartAddressIsChecked) {
    static uint8_t buffer[64];
    const SentCase cases[] = {
        {"SLE4442 at 255 for 10", [](FakeReader& r) { return card_read_memory(r, kTypeSle4442, 255, 10, buffer); }, kCmdReadMemory, {0x25, 0, 0x00, 0xFF, 0x00, 0x0A}},
        {"SLE4428 at 1023 for 5", [](FakeReader& r) { return card_read_memory(r, kTypeSle4428, 1023, 5, buffer); }, kCmdReadMemory, {0x23, 0, 0x03, 0xFF, 0x00, 0x05}},
        {"EEPROM codes go unchecked", [](FakeReader& r) { return card_read_memory(r, 0x02, 60000, 1, buffer); }, kCmdReadMemory, {0x02, 0, 0xEA, 0x60, 0x00, 0x01}},
        {"SLE4442 protection write 31+1", [](FakeReader& r) { return card_write_protection(r, kTypeSle4442, 31, 1, buffer); }, kCmdWriteProtection, {0x25, 0, 0x00, 0x1F, 0x00, 0x01}},
        {"SLE4442 protection read of 32", [](FakeReader& r) { return card_read_protection(r, kTypeSle4442, 0, 32, buffer); }, kCmdReadProtection, {0x25, 0, 0x00, 0x20}},
    };
    for (const SentCase& c : cases) {
        FakeReader reader;
        reader.fail(5);  // whatever the reader answers decides
        EXPECT_EQ(c.run(reader), 5) << c.what;
        ASSERT_EQ(reader.requests.size(), 1u) << c.what;
        EXPECT_EQ(reader.requests[0].command, c.command) << c.what;
        EXPECT_EQ(Bytes(reader.requests[0].data.begin(), reader.requests[0].data.begin() + c.head.size()), c.head)
            << c.what;
    }
}

// The 32 bytes fit in one request: 6 header bytes plus 32 payload bytes. The data part ends with
// source[31] = 0x40 + 31 = 0x5F, so it carries no check byte of its own.
TEST(CardOps, Sle4442ProtectionWriteOfTheWholeAreaIsOneRequest) {
    FakeReader reader;
    reader.answer();
    const Bytes source = sequence(32, 0x40);
    ASSERT_EQ(card_write_protection(reader, kTypeSle4442, 0, 32, source.data()), 0);
    ASSERT_EQ(reader.requests.size(), 1u);
    EXPECT_EQ(reader.requests[0].data.size(), 38u);
    EXPECT_EQ(reader.requests[0].data.back(), 0x5F);
}

// Each answer is one byte short of what the call needs and must yield frame::kMalformed. The
// SLE4428 protection read of 4 addresses needs 8 bytes, the PSC read needs the counter byte plus
// three, and the error counter needs at least one byte.
TEST(CardOps, AnAnswerShorterThanAskedIsAFailure) {
    static uint8_t buffer[64];
    const BodyCase cases[] = {
        {"memory read", [](FakeReader& r) { return card_read_memory(r, 0x01, 0, 8, buffer); }, Bytes(7), {}},
        {"SLE4428 protection read", [](FakeReader& r) { return card_read_protection(r, kTypeSle4428, 0, 4, buffer); }, Bytes(4), {}},
        {"SLE4442 protection read", [](FakeReader& r) { return card_read_protection(r, kTypeSle4442, 0, 4, buffer); }, Bytes(3), {}},
        {"PSC read", [](FakeReader& r) { return card_read_psc(r, kTypeSle4442, buffer); }, Bytes(3), {}},
        {"error counter", [](FakeReader& r) { int16_t n; return card_read_error_counter(r, kTypeSle4442, &n); }, Bytes(), {}},
    };
    for (const BodyCase& c : cases) {
        FakeReader reader;
        reader.answer(c.answer);
        EXPECT_EQ(c.run(reader), frame::kMalformed) << c.what;
    }
}

// The room offered is the requested count, not the caller's 8-byte buffer, so a 5-byte answer is
// rejected instead of copied.
TEST(CardOps, AnswersIntoTheCallersBufferAreOfferedOnlyTheirRoom) {
    uint8_t out[8];
    FakeReader reader;
    reader.answer(Bytes(5));
    EXPECT_EQ(card_read_protection(reader, kTypeSle4442, 0, 4, out), frame::kMalformed);
    EXPECT_EQ(reader.requests[0].room, 4u);

    FakeReader security;
    security.answer(Bytes(5));
    int16_t count = -1;
    EXPECT_EQ(card_read_error_counter(security, kTypeSle4442, &count), frame::kMalformed);
    EXPECT_EQ(security.requests[0].room, 4u);  // the security memory's four bytes
    // On failure the counter output is left as it was.
    EXPECT_EQ(count, -1);
}

// Only the first answer byte is counted: 0x07 gives 3 and 0xFF gives 8. The trailing bytes of a
// four-byte answer are ignored.
TEST(CardOps, ErrorCounterIsTheNumberOfSetBits) {
    const std::pair<Bytes, int16_t> cases[] = {
        {{0x07}, 3}, {{0x00}, 0}, {{0xFF}, 8}, {{0x07, 0xFF, 0xFF, 0xFF}, 3}};
    for (const auto& [answer, expected] : cases) {
        FakeReader reader;
        reader.answer(answer);
        int16_t count = -1;
        EXPECT_EQ(card_read_error_counter(reader, kTypeSle4442, &count), 0);
        EXPECT_EQ(count, expected) << int(answer[0]);
    }
}

TEST(CardOps, ReadPscCopiesTheThreeBytesAfterTheCounter) {
    FakeReader reader;
    reader.answer({0x07, 0x12, 0x34, 0x56});
    // out[3] is a sentinel showing that exactly three bytes are written, taken after the counter
    // byte 0x07.
    uint8_t out[4] = {0, 0, 0, 0xEE};
    ASSERT_EQ(card_read_psc(reader, kTypeSle4442, out), 0);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x12, 0x34, 0x56, 0xEE}));
}

// The verify data part is the type code, a zero, a big-endian length of 3, then the PSC bytes. The
// reader's status 6 comes back unchanged.
TEST(CardOps, VerifySendsThePscRequestAndPassesTheStatusThrough) {
    const uint8_t psc[3] = {0xFF, 0xFF, 0xFF};
    FakeReader reader;
    reader.fail(6);
    EXPECT_EQ(card_verify_psc(reader, kTypeSle4428, 3, psc), 6);
    ASSERT_EQ(reader.requests.size(), 1u);
    EXPECT_EQ(reader.requests[0].command, kCmdVerifyPsc);
    EXPECT_EQ(reader.requests[0].data, (Bytes{0x23, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF}));
}

// SLE4442 sends the change command with the same layout as verify. SLE4428 instead writes the new
// bytes as memory at 0x03FE = 1022, so a 2-byte PSC fills addresses 1022 and 1023, the last two of
// its 1024.
TEST(CardOps, ChangeUsesTheChangeCommandOnSle4442AndAMemoryWriteOnSle4428) {
    const uint8_t psc[3] = {0x12, 0x34, 0x56};
    FakeReader sle4442;
    sle4442.answer();
    ASSERT_EQ(card_change_psc(sle4442, kTypeSle4442, 3, psc), 0);
    ASSERT_EQ(sle4442.requests.size(), 1u);
    EXPECT_EQ(sle4442.requests[0].command, kCmdChangePsc);
    EXPECT_EQ(sle4442.requests[0].data, (Bytes{0x25, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56}));

    FakeReader sle4428;
    sle4428.answer();
    ASSERT_EQ(card_change_psc(sle4428, kTypeSle4428, 2, psc), 0);
    ASSERT_EQ(sle4428.requests.size(), 1u);
    EXPECT_EQ(sle4428.requests[0].command, kCmdWriteMemory);
    EXPECT_EQ(sle4428.requests[0].data, (Bytes{0x23, 0x00, 0x03, 0xFE, 0x00, 0x02, 0x12, 0x34}));
}

}  // namespace
}  // namespace pexan
