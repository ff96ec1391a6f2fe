// EEPROM capacity probes and family tests against a modelled card.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "card_ops.h"
#include "eeprom.h"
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

constexpr uint8_t kWrongCardType = 0x05;

// An EEPROM card of `size` bytes. Type codes 1-5 address with one byte
// (plus block bits), 6-7 with two; the reader refuses a request whose
// address width is not the card's. Addresses past the card wrap onto it.
// With `wide_address_clobbers` a one-byte card instead takes a two-byte
// address's high byte as its address and its low byte as a data byte
// written there, then carries on at the next cell.
struct EepromCard {
    Bytes memory;
    bool wide_address_clobbers = false;

    explicit EepromCard(std::size_t size) : memory(size) {
        for (std::size_t i = 0; i < size; ++i) memory[i] = static_cast<uint8_t>(i * 7 + 3);
    }

    Reply operator()(const Request& r) {
        if ((r.command != kCmdReadMemory && r.command != kCmdWriteMemory) || r.data.size() < 6)
            return {kWrongCardType, {}};
        const uint8_t type = r.data[0];
        if (type < 1 || type > 7) return {kWrongCardType, {}};
        const bool card_wide = memory.size() > 2048;
        const bool request_wide = type >= 6;
        std::size_t address = be16(r.data, 2);
        if (card_wide != request_wide) {
            if (!(wide_address_clobbers && request_wide)) return {kWrongCardType, {}};
            memory[(address >> 8) % memory.size()] = static_cast<uint8_t>(address & 0xFF);
            address = (address >> 8) + 1;
        }
        const uint16_t count = be16(r.data, 4);
        Reply reply;
        for (uint16_t i = 0; i < count; ++i) {
            uint8_t& cell = memory[(address + i) % memory.size()];
            if (r.command == kCmdReadMemory) reply.data.push_back(cell);
            else cell = r.data[6 + i];
        }
        return reply;
    }
};

struct Access {
    uint8_t command;
    uint8_t type;
    uint16_t address;
    int value;  // written byte, -1 for a read
    bool operator==(const Access&) const = default;
};

std::vector<Access> accesses(const FakeReader& reader) {
    std::vector<Access> out;
    for (const Request& r : reader.requests)
        out.push_back({r.command, r.data[0], be16(r.data, 2), r.command == kCmdWriteMemory ? r.data[6] : -1});
    return out;
}

constexpr std::array<uint16_t, 7> kSizes = {128, 256, 512, 1024, 2048, 4096, 8192};

// Both ways a reader may treat an address of the other width: refused, or
// put on the bus for a one-byte card to take as address and data.
TEST(EepromCheck, OnlyTheCardsOwnFamilyPassesAndMemoryIsLeftAsItWas) {
    for (const bool clobbers : {false, true}) {
        for (std::size_t card = 0; card < kSizes.size(); ++card) {
            for (uint8_t type = 1; type <= 7; ++type) {
                EepromCard model(kSizes[card]);
                model.wide_address_clobbers = clobbers;
                const Bytes before = model.memory;
                FakeReader reader;
                reader.card = std::ref(model);
                const int16_t expected = type == card + 1 ? 0 : PEXAN_E_CARD_TEST;
                const std::string what = "card " + std::to_string(kSizes[card]) + " test " + std::to_string(type) +
                                         (clobbers ? " clobbering" : " refusing");
                EXPECT_EQ(eeprom_check(reader, type), expected) << what;
                EXPECT_EQ(model.memory, before) << what;
            }
        }
    }
}

TEST(EepromCheck, Check24c02FollowsTheProbeSequence) {
    EepromCard model(256);
    model.memory[255] = 0x5A;
    model.memory[127] = 0x10;
    FakeReader reader;
    reader.card = std::ref(model);
    ASSERT_EQ(eeprom_check(reader, 0x02), 0);
    const std::vector<Access> expected{
        {0x76, 2, 255, -1}, {0x76, 2, 127, -1}, {0x75, 2, 255, 0x11}, {0x76, 2, 255, -1}, {0x76, 2, 127, -1},
        {0x75, 2, 255, 0x5A}, {0x76, 3, 511, -1}, {0x76, 3, 255, -1}, {0x75, 3, 511, 0x5B}, {0x76, 3, 511, -1},
        {0x76, 3, 255, -1}, {0x75, 3, 511, 0x5A},
    };
    EXPECT_EQ(accesses(reader), expected);
    EXPECT_EQ(reader.requests[0].body(), (Bytes{0x00, 0x76, 0x06, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x8C}));
    EXPECT_EQ(reader.requests[2].body(), (Bytes{0x00, 0x75, 0x07, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x11, 0x9F}));
}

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

TEST(EepromProbe, Probe8192ComparesAt4095And7936) {
    EepromCard model(8192);
    model.memory[4095] = 0x41;
    model.memory[7936] = 0x42;
    FakeReader reader;
    reader.card = std::ref(model);
    ASSERT_EQ(eeprom_probe(reader, 8192), 0);
    const auto seen = accesses(reader);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[1], (Access{0x76, 7, 4095, -1}));
    EXPECT_EQ(seen[2], (Access{0x76, 7, 7936, -1}));
    EXPECT_EQ(seen[3], (Access{0x75, 7, 8191, 0x43}));
}

TEST(EepromProbe, AReadOnlyCardFailsAndGetsItsTopByteWrittenBack) {
    EepromCard model(256);
    FakeReader reader;
    reader.card = [&model](const Request& r) { return r.command == kCmdWriteMemory ? Reply{} : model(r); };
    EXPECT_EQ(eeprom_probe(reader, 256), PEXAN_E_CARD_TEST);
    const auto seen = accesses(reader);
    ASSERT_EQ(seen.size(), 5u);  // read, read, write v, read back, restore
    EXPECT_EQ(seen.back(), (Access{0x75, 2, 255, model.memory[255]}));
}

TEST(EepromProbe, AFailedFirstReadWritesNothing) {
    FakeReader reader;
    reader.fail(-7);
    EXPECT_EQ(eeprom_probe(reader, 1024), PEXAN_E_CARD_TEST);
    EXPECT_EQ(reader.requests.size(), 1u);
}

TEST(EepromCheck, AFailingSecondProbeCountsAsTheLargerSizeBeingAbsent) {
    EepromCard model(256);
    FakeReader reader;
    reader.card = [&model](const Request& r) { return r.data[0] == 0x03 ? Reply{-7, {}} : model(r); };
    EXPECT_EQ(eeprom_check(reader, 0x02), 0);
}

TEST(EepromGuard, Check24c16KeepsAddress15AroundThe4096Probe) {
    EepromCard model(2048);
    model.wide_address_clobbers = true;
    const Bytes before = model.memory;
    FakeReader reader;
    reader.card = std::ref(model);
    ASSERT_EQ(eeprom_check(reader, 0x05), 0);
    EXPECT_EQ(model.memory, before);
    const auto seen = accesses(reader);
    // 2048 probe: read 2047, read 1023, then address 15 is kept.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2], (Access{0x76, 5, 15, -1}));
    EXPECT_EQ(seen.back(), (Access{0x75, 5, 15, before[15]}));
}

TEST(EepromGuard, AFailedGuardReadEndsTheTestBeforeAnyWrite) {
    EepromCard model(2048);
    FakeReader reader;
    reader.card = [&model](const Request& r) { return be16(r.data, 2) == 15 ? Reply{-3, {}} : model(r); };
    EXPECT_EQ(eeprom_check(reader, 0x05), PEXAN_E_CARD_TEST);
    for (const Access& a : accesses(reader)) EXPECT_NE(a.command, kCmdWriteMemory);
}

TEST(EepromGuard, AFailedWriteBackOfAddress15FailsTheTest) {
    EepromCard model(2048);
    FakeReader reader;
    reader.card = [&model](const Request& r) {
        return r.command == kCmdWriteMemory && be16(r.data, 2) == 15 ? Reply{8, {}} : model(r);
    };
    EXPECT_EQ(eeprom_check(reader, 0x05), PEXAN_E_CARD_TEST);
}

TEST(EepromGuard, On24c08Address15IsReadButNeverWritten) {
    EepromCard model(1024);
    FakeReader reader;
    reader.card = std::ref(model);
    EXPECT_EQ(eeprom_check(reader, 0x05), PEXAN_E_CARD_TEST);
    const auto seen = accesses(reader);
    EXPECT_NE(std::find(seen.begin(), seen.end(), Access{0x76, 5, 15, -1}), seen.end());
    for (const Access& a : seen) EXPECT_FALSE(a.command == kCmdWriteMemory && a.address == 15);
}

TEST(EepromGuard, The24c32And24c64TestsKeepCells15And31) {
    for (const uint8_t type : {uint8_t{0x06}, uint8_t{0x07}}) {
        EepromCard model(256);
        model.wide_address_clobbers = true;
        const Bytes before = model.memory;
        FakeReader reader;
        reader.card = std::ref(model);
        EXPECT_EQ(eeprom_check(reader, type), PEXAN_E_CARD_TEST);
        EXPECT_EQ(model.memory, before) << "test " << int(type);
        const auto seen = accesses(reader);
        ASSERT_GE(seen.size(), 4u);
        EXPECT_EQ(seen[0], (Access{0x76, 5, 15, -1}));
        EXPECT_EQ(seen[1], (Access{0x76, 5, 31, -1}));
        EXPECT_EQ(seen[seen.size() - 2], (Access{0x75, 5, 15, before[15]}));
        EXPECT_EQ(seen.back(), (Access{0x75, 5, 31, before[31]}));
    }
}

TEST(EepromGuard, A24c64TestWhoseCellReadIsLostWritesNothing) {
    EepromCard model(256);
    model.wide_address_clobbers = true;
    FakeReader reader;
    reader.card = [&model](const Request& r) { return be16(r.data, 2) == 31 ? Reply{-7, {}} : model(r); };
    EXPECT_EQ(eeprom_check(reader, 0x07), PEXAN_E_CARD_TEST);
    EXPECT_EQ(reader.requests.size(), 2u);
}

TEST(EepromGuard, A24c32TestWhoseWriteBackFailsFails) {
    EepromCard model(4096);
    FakeReader reader;
    // A card with two-byte addresses that still answers one-byte requests.
    reader.card = [&model](const Request& r) {
        if (r.data[0] != 0x05) return model(r);
        if (r.command == kCmdWriteMemory) return be16(r.data, 2) == 31 ? Reply{8, {}} : Reply{};
        return Reply{0, {0x00}};
    };
    EXPECT_EQ(eeprom_check(reader, 0x06), PEXAN_E_CARD_TEST);
}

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

TEST(EepromExports, ReadsAndWritesCarryTheFamilyCodeAndFailWithMinus8) {
    for (const EepromExport& e : kExports) {
        FakeReader reader;
        reader.card = [](const Request&) { return Reply{9, {}}; };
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

TEST(EepromExports, ChecksRunOnTheInstalledCard) {
    for (std::size_t i = 0; i < std::size(kExports); ++i) {
        EepromCard model(kSizes[i]);
        FakeReader reader;
        reader.card = std::ref(model);
        UseTransport use(reader);
        EXPECT_EQ(kExports[i].check(0), 0) << kExports[i].what;
        FakeReader silent;
        UseTransport none(silent);
        EXPECT_EQ(kExports[i].check(0), PEXAN_E_CARD_TEST) << kExports[i].what;
    }
}

}  // namespace
}  // namespace pexan
