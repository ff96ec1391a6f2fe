// EEPROM capacity probes and family tests on the simulator's chip models, and
// the exports over scripted answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "card_ops.h"
#include "eeprom.h"
#include "eeprom_card_fixture.h"
#include "fake_reader.h"
#include "frame_codec.h"
#include "in_process_reader.h"
#include "pexan.h"

namespace pexan {
namespace {

using test::Bytes;
using test::FakeReader;
using test::InProcessReader;
using test::Request;
using test::UseTransport;
using test::be16;

// Status used to refuse a request whose address width does not match the card.
constexpr uint8_t kWrongCardType = 0x05;

// Sets single bytes of a card through its own type code.
void put(InProcessReader& reader, uint8_t type, uint16_t address, uint8_t value) {
    // Writes straight through the chip model's handler, so setting up data leaves no entry in
    // reader.requests.
    ASSERT_EQ(reader.card().handle(sim::test::kWrite, sim::test::memory_write(type, address, {value})).status, 0);
}

using Req = InProcessReader::Request;
using Reply = InProcessReader::Reply;

// The reader answers `reply` instead to the requests `when` picks.
template <class When>
void answer_instead(InProcessReader& reader, When when, Reply reply) {
    // The intercept is consulted for each request; std::nullopt lets the card model answer
    // normally.
    reader.intercept = [when, reply](const Req& r) -> std::optional<Reply> {
        if (when(r)) return reply;
        return std::nullopt;
    };
}

// Address field of the data part, big-endian in bytes 2 and 3.
uint16_t address_of(const Req& r) { return static_cast<uint16_t>(r.data[2] << 8 | r.data[3]); }

// A reader that refuses a request whose address width (one byte for type
// codes 1-5, two for 6-7) is not the card's, instead of putting it on the
// bus; the chip model shows the other way, where a one-byte chip takes a
// two-byte address's bytes as address and data.
std::optional<Reply> refuse_other_width(const Req& r, std::size_t capacity) {
    // A capacity above 2048 means two-byte addresses, so 24c16 (2048 bytes) counts as narrow and
    // 24c32 as wide.
    const bool card_wide = capacity > 2048;
    const bool request_wide = r.data[0] >= 6;
    if (card_wide != request_wide) return Reply{kWrongCardType, {}};
    return std::nullopt;
}

// One exchange reduced to command, type code, address and written byte; the defaulted == lets
// whole sequences be compared.
struct Access {
    uint8_t command;
    uint8_t type;
    uint16_t address;
    int value;  // written byte, -1 for a read
    bool operator==(const Access&) const = default;
};

std::vector<Access> accesses(const InProcessReader& reader) {
    std::vector<Access> out;
    for (const auto& r : reader.requests)
        out.push_back({r.command, r.data[0], address_of(r), r.command == kCmdWriteMemory ? r.data[6] : -1});
    return out;
}

// The other way a reader may treat an address of the other width: refused
// (the chip models' way, on the bus, runs in the capacity tests).
TEST(EepromCheck, OnlyTheCardsOwnFamilyPassesWhenTheReaderRefusesTheOtherWidth) {
    // Runs every family's card against all seven tests. The snapshot comparison shows that no
    // test, passing or failing, leaves a byte changed.
    for (const auto& family : sim::test::kEepromFamilies) {
        for (uint8_t type = 1; type <= 7; ++type) {
            InProcessReader reader(sim::test::patterned_card(family.name, family.code));
            reader.intercept = [&](const auto& r) { return refuse_other_width(r, family.capacity); };
            const Bytes before = reader.card().snapshot();
            const std::string what = std::string("card ") + family.name + " test " + std::to_string(type);
            EXPECT_EQ(eeprom_check(reader, type), type == family.code ? 0 : PEXAN_E_CARD_TEST) << what;
            EXPECT_EQ(reader.card().snapshot(), before) << what;
        }
    }
}

// The family-2 check probes 256 bytes with code 2, then 512 bytes with code 3. Each probe reads
// the top address and a compare address, writes a value, reads both back, and restores the top.
// Written values step past the compare byte: 0x11 is one above the 0x10 at 127, and 0x5B one above
// the 0x5A read at 255.
TEST(EepromCheck, Check24c02FollowsTheProbeSequence) {
    InProcessReader reader("24c02");
    put(reader, 0x02, 255, 0x5A);
    put(reader, 0x02, 127, 0x10);
    ASSERT_EQ(eeprom_check(reader, 0x02), 0);
    const std::vector<Access> expected{
        {0x76, 2, 255, -1}, {0x76, 2, 127, -1}, {0x75, 2, 255, 0x11}, {0x76, 2, 255, -1}, {0x76, 2, 127, -1},
        {0x75, 2, 255, 0x5A}, {0x76, 3, 511, -1}, {0x76, 3, 255, -1}, {0x75, 3, 511, 0x5B}, {0x76, 3, 511, -1},
        {0x76, 3, 255, -1}, {0x75, 3, 511, 0x5A},
    };
    EXPECT_EQ(accesses(reader), expected);
    const auto body = [&](std::size_t i) {
        return frame::make_body(0x00, reader.requests[i].command, reader.requests[i].data);
    };
    // Read body: command 0x76, length 6, type 2, address 255, count 1, then the XOR check byte
    // 0x8C.
    EXPECT_EQ(body(0), (Bytes{0x00, 0x76, 0x06, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x8C}));
    EXPECT_EQ(body(2), (Bytes{0x00, 0x75, 0x07, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x11, 0x9F}));
}

// Without compare bytes the value is the saved byte plus one, wrapping 0xFF to 0x00. Otherwise it
// starts one above the first compare byte and steps past any compare byte it equals: 0x41, 0x42
// gives 0x43, and 0xFF, 0x00 wraps to 0x00, which is then bumped to 0x01.
TEST(EepromProbe, ValueDiffersFromEveryCompareByte) {
    const CapacityProbe& p128 = *find_probe(128);
    const CapacityProbe& p2048 = *find_probe(2048);
    const CapacityProbe& p8192 = *find_probe(8192);
    struct Case {
        const CapacityProbe& probe;
        uint8_t saved;
        Bytes compare;
        uint8_t expected;
    };
    const Case cases[] = {
        {p128, 0x30, {}, 0x31},           {p128, 0xFF, {}, 0x00},
        {p2048, 0x30, {0x10}, 0x11},      {p8192, 0x00, {0x41, 0x42}, 0x43},
        {p8192, 0x00, {0x41, 0x17}, 0x42}, {p8192, 0x00, {0xFF, 0x00}, 0x01},
        {p8192, 0x00, {0xFF, 0x33}, 0x00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe_value(c.probe, c.saved, c.compare), c.expected) << c.probe.size << " " << int(c.compare.empty() ? c.saved : c.compare[0]);
}

// The 8192 probe reads 8191, compares 4095 and 7936, and writes 0x43, one above 0x41 and bumped
// past 0x42. Its eight accesses repeat the read-compare-write-read-restore pattern.
TEST(EepromProbe, Probe8192ComparesAt4095And7936) {
    InProcessReader reader("24c64");
    put(reader, 0x07, 4095, 0x41);
    put(reader, 0x07, 7936, 0x42);
    ASSERT_EQ(eeprom_probe(reader, 8192), 0);
    const auto seen = accesses(reader);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[1], (Access{0x76, 7, 4095, -1}));
    EXPECT_EQ(seen[2], (Access{0x76, 7, 7936, -1}));
    EXPECT_EQ(seen[3], (Access{0x75, 7, 8191, 0x43}));
}

// Writes are acknowledged but dropped, so the read-back sees no change and the probe fails; it
// still restores the top byte it read.
TEST(EepromProbe, AReadOnlyCardFailsAndGetsItsTopByteWrittenBack) {
    InProcessReader reader(sim::test::patterned_card("24c02", 0x02));
    const uint8_t top = reader.card().snapshot()[255];
    // Writes are answered as done but never reach the chip.
    answer_instead(reader, [](const Req& r) { return r.command == kCmdWriteMemory; }, Reply{});
    EXPECT_EQ(eeprom_probe(reader, 256), PEXAN_E_CARD_TEST);
    const auto seen = accesses(reader);
    ASSERT_EQ(seen.size(), 5u);  // read, read, write v, read back, restore
    EXPECT_EQ(seen.back(), (Access{0x75, 2, 255, top}));
}

// A failed first read ends the probe before any write, with one request sent.
TEST(EepromProbe, AFailedFirstReadWritesNothing) {
    FakeReader reader;
    reader.fail(-7);
    EXPECT_EQ(eeprom_probe(reader, 1024), PEXAN_E_CARD_TEST);
    EXPECT_EQ(reader.requests.size(), 1u);
}

// A failure in the larger-size probe (code 3) is taken as that size being absent, so the family-2
// check still passes.
TEST(EepromCheck, AFailingSecondProbeCountsAsTheLargerSizeBeingAbsent) {
    InProcessReader reader("24c02");
    answer_instead(reader, [](const Req& r) { return r.data[0] == 0x03; }, Reply{-7, {}});
    EXPECT_EQ(eeprom_check(reader, 0x02), 0);
}

// The 24c16 check reads address 15 before the 4096 probe and ends by writing that byte back.
TEST(EepromGuard, Check24c16KeepsAddress15AroundThe4096Probe) {
    InProcessReader reader(sim::test::patterned_card("24c16", 0x05));
    const Bytes before = reader.card().snapshot();
    ASSERT_EQ(eeprom_check(reader, 0x05), 0);
    EXPECT_EQ(reader.card().snapshot(), before);
    const auto seen = accesses(reader);
    // 2048 probe: read 2047, read 1023, then address 15 is kept.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2], (Access{0x76, 5, 15, -1}));
    EXPECT_EQ(seen.back(), (Access{0x75, 5, 15, before[15]}));
}

// If the read of address 15 fails, the test ends before any write, because no saved value exists
// to restore.
TEST(EepromGuard, AFailedGuardReadEndsTheTestBeforeAnyWrite) {
    InProcessReader reader("24c16");
    answer_instead(reader, [](const Req& r) { return address_of(r) == 15; }, Reply{-3, {}});
    EXPECT_EQ(eeprom_check(reader, 0x05), PEXAN_E_CARD_TEST);
    for (const Access& a : accesses(reader)) EXPECT_NE(a.command, kCmdWriteMemory);
}

// The check fails when the write-back of address 15 fails.
TEST(EepromGuard, AFailedWriteBackOfAddress15FailsTheTest) {
    InProcessReader reader("24c16");
    answer_instead(
        reader, [](const Req& r) { return r.command == kCmdWriteMemory && address_of(r) == 15; }, Reply{8, {}});
    EXPECT_EQ(eeprom_check(reader, 0x05), PEXAN_E_CARD_TEST);
}

// On a 24c08 the 24c16 test reads address 15 but never writes it.
TEST(EepromGuard, On24c08Address15IsReadButNeverWritten) {
    InProcessReader reader("24c08");
    EXPECT_EQ(eeprom_check(reader, 0x05), PEXAN_E_CARD_TEST);
    const auto seen = accesses(reader);
    EXPECT_NE(std::find(seen.begin(), seen.end(), Access{0x76, 5, 15, -1}), seen.end());
    for (const Access& a : seen) EXPECT_FALSE(a.command == kCmdWriteMemory && a.address == 15);
}

// Run on a 24c02, the 24c32 and 24c64 tests start by reading cells 15 and 31 with one-byte (code
// 5) requests. They end by writing both back in that order, leaving the card unchanged.
TEST(EepromGuard, The24c32And24c64TestsKeepCells15And31) {
    for (const uint8_t type : {uint8_t{0x06}, uint8_t{0x07}}) {
        InProcessReader reader(sim::test::patterned_card("24c02", 0x02));
        const Bytes before = reader.card().snapshot();
        EXPECT_EQ(eeprom_check(reader, type), PEXAN_E_CARD_TEST);
        EXPECT_EQ(reader.card().snapshot(), before) << "test " << int(type);
        const auto seen = accesses(reader);
        ASSERT_GE(seen.size(), 4u);
        EXPECT_EQ(seen[0], (Access{0x76, 5, 15, -1}));
        EXPECT_EQ(seen[1], (Access{0x76, 5, 31, -1}));
        EXPECT_EQ(seen[seen.size() - 2], (Access{0x75, 5, 15, before[15]}));
        EXPECT_EQ(seen.back(), (Access{0x75, 5, 31, before[31]}));
    }
}

// Only the reads of cells 15 and 31 happen; losing 31 stops the test before any probe or write.
TEST(EepromGuard, A24c64TestWhoseCellReadIsLostWritesNothing) {
    InProcessReader reader("24c02");
    answer_instead(reader, [](const Req& r) { return address_of(r) == 31; }, Reply{-7, {}});
    EXPECT_EQ(eeprom_check(reader, 0x07), PEXAN_E_CARD_TEST);
    EXPECT_EQ(reader.requests.size(), 2u);
}

// The refused write-back of cell 31 is the last exchange and makes the test fail.
TEST(EepromGuard, A24c32TestWhoseWriteBackFailsFails) {
    // The chip has two-byte addresses and still answers the one-byte
    // requests that keep cells 15 and 31; the write-back of 31 is refused.
    InProcessReader reader("24c32");
    const auto write_back_of_31 = [](const Req& r) {
        return r.data[0] == 0x05 && r.command == kCmdWriteMemory && address_of(r) == 31;
    };
    answer_instead(reader, write_back_of_31, Reply{8, {}});
    EXPECT_EQ(eeprom_check(reader, 0x06), PEXAN_E_CARD_TEST);
    const Access last = accesses(reader).back();
    EXPECT_EQ(last.command, 0x75);
    EXPECT_EQ(last.type, 5);
    EXPECT_EQ(last.address, 31);
}

// One family's exported read, write and check functions with the type code they must send.
struct EepromExport {
    const char* what;
    int16_t (*read)(int16_t, uint16_t, int16_t, uint8_t*);
    int16_t (*write)(int16_t, uint16_t, int16_t, const uint8_t*);
    int16_t (*check)(int16_t);
    uint8_t type;
};

constexpr EepromExport kExports[] = {
    {"24c01a", read_24c01a, write_24c01a, check_24c01a, 1}, {"24c02", read_24c02, write_24c02, check_24c02, 2},
    {"24c04", read_24c04, write_24c04, check_24c04, 3},     {"24c08", read_24c08, write_24c08, check_24c08, 4},
    {"24c16", read_24c16, write_24c16, check_24c16, 5},     {"24c32", read_24c32, write_24c32, check_24c32, 6},
    {"24c64", read_24c64, write_24c64, check_24c64, 7},
};

// A reader status of 9 becomes PEXAN_E_READ for both reads and writes. A negative length is
// refused without an exchange, so each family sends exactly two requests. Address 300 goes out
// even for families smaller than that.
TEST(EepromExports, ReadsAndWritesCarryTheFamilyCodeAndFailWithMinus8) {
    for (const EepromExport& e : kExports) {
        FakeReader reader;
        reader.card = [](const Request&) { return test::Reply{9, {}}; };
        UseTransport use(reader);
        uint8_t buffer[4] = {};
        EXPECT_EQ(e.read(0, 300, 4, buffer), PEXAN_E_READ) << e.what;
        EXPECT_EQ(e.write(0, 300, 4, buffer), PEXAN_E_READ) << e.what;
        EXPECT_EQ(e.read(0, 0, -1, buffer), PEXAN_E_READ) << e.what;
        ASSERT_EQ(reader.requests.size(), 2u) << e.what;
        for (const Request& r : reader.requests) {
            EXPECT_EQ(r.data[0], e.type) << e.what;
            EXPECT_EQ(be16(r.data, 2), 300) << e.what;  // sent unchecked
        }
    }
}

// Each check passes on its own simulated chip and fails with PEXAN_E_CARD_TEST once a later
// UseTransport in the same scope installs a FakeReader with no card behaviour.
TEST(EepromExports, ChecksRunOnTheInstalledCard) {
    for (std::size_t i = 0; i < std::size(kExports); ++i) {
        InProcessReader reader(kExports[i].what);
        UseTransport use(reader);
        EXPECT_EQ(kExports[i].check(0), 0) << kExports[i].what;
        FakeReader silent;
        UseTransport none(silent);
        EXPECT_EQ(kExports[i].check(0), PEXAN_E_CARD_TEST) << kExports[i].what;
    }
}

}  // namespace
}  // namespace pexan
