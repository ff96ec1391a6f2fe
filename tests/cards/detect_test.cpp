// Card-type detection: test order, power-off before each test, first pass wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "at45d041.h"
#include "card_ops.h"
#include "detect.h"
#include "eeprom_card_fixture.h"
#include "fake_reader.h"
#include "in_process_reader.h"
#include "pexan.h"

namespace pexan {
namespace {

using test::Bytes;
using test::FakeReader;
using test::InProcessReader;
using test::Reply;
using test::Request;
using test::be16;

constexpr uint8_t kPowerOff = 0x72;

// A card that answers only memory reads of its own type code with `header`,
// or the status read with `status`; everything else is refused.
std::function<Reply(const Request&)> card(uint8_t type, Bytes header, uint8_t status = 0) {
    return [=](const Request& r) -> Reply {
        if (r.command == kPowerOff) return {};
        if (r.command == kCmdAt45Status && status) return {0, {status}};
        if (r.command == kCmdReadMemory && r.data[0] == type)
            return {0, Bytes(header.begin(), header.begin() + be16(r.data, 4))};
        return {5, {}};
    };
}

// Runs detection with power-off recorded among the card requests.
int16_t detect(FakeReader& reader) {
    return detect_card_type(reader, [&reader] {
        std::size_t received = 0;
        (void)reader.exchange(kPowerOff, {}, {}, received);
    });
}

// The command of every exchange, with the type code of card requests.
std::vector<std::pair<uint8_t, uint8_t>> trace(const FakeReader& reader) {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (const Request& r : reader.requests) out.emplace_back(r.command, r.data.empty() ? 0 : r.data[0]);
    return out;
}

TEST(Detect, Sle4428IsFoundFirst) {
    FakeReader reader;
    reader.card = card(kTypeSle4428, {0x92, 0x23, 0x10, 0x91});
    EXPECT_EQ(detect(reader), 0x33);
    EXPECT_EQ(trace(reader), (std::vector<std::pair<uint8_t, uint8_t>>{{kPowerOff, 0}, {0x76, 0x23}}));
}

TEST(Detect, Sle4442AfterTheSle4428TestFailsAndNoPowerOffAfterIt) {
    FakeReader reader;
    reader.card = card(kTypeSle4442, {0xA2, 0x13, 0x10, 0x91, 0, 0, 0, 0});
    EXPECT_EQ(detect(reader), 0x35);
    EXPECT_EQ(trace(reader), (std::vector<std::pair<uint8_t, uint8_t>>{
                                 {kPowerOff, 0}, {0x76, 0x23}, {kPowerOff, 0}, {0x76, 0x25}}));
}

TEST(Detect, At45d041ByItsStatusRegister) {
    FakeReader reader;
    reader.card = card(0, {}, 0x9C);
    EXPECT_EQ(detect(reader), 0x0B);
    const auto seen = trace(reader);
    EXPECT_EQ(seen.back(), (std::pair<uint8_t, uint8_t>{kCmdAt45Status, 0x15}));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::pair<uint8_t, uint8_t>{kPowerOff, 0}), 3);
}

TEST(Detect, NoCardRunsAllTenTestsInOrderWithElevenPowerOffs) {
    FakeReader reader;
    reader.card = [](const Request&) { return Reply{0xF9, {}}; };  // no card
    EXPECT_EQ(detect(reader), 0);
    // The first request after each power-off names the family under test,
    // past the 24C32 and 24C64 tests' reads of the cells they keep.
    const auto kept_cell_read = [](const Request& r) {
        return r.data[0] == 0x05 && (be16(r.data, 2) == 15 || be16(r.data, 2) == 31);
    };
    std::vector<uint8_t> order;
    const auto& requests = reader.requests;
    for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
        if (requests[i].command != kPowerOff) continue;
        std::size_t next = i + 1;
        while (next + 1 < requests.size() && kept_cell_read(requests[next])) ++next;
        order.push_back(requests[next].data[0]);
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{0x23, 0x25, 0x15, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const Request& r) { return r.command == kPowerOff; }), 11);
    EXPECT_EQ(requests.back().command, kPowerOff);
}

TEST(Detect, Eeprom24c02AfterTheLargerSizesFail) {
    InProcessReader reader(sim::test::patterned_card("24c02", 0x02));
    const Bytes before = reader.card().snapshot();
    int power_offs = 0;
    EXPECT_EQ(detect_card_type(reader, [&] {
        ++power_offs;
        reader.power_off();
    }), 2);
    EXPECT_EQ(power_offs, 9);
    EXPECT_EQ(reader.card().snapshot(), before);
}

// Every family of the simulator's card models is named, and none loses a byte.
TEST(Detect, EveryChipModelIsNamedAndKeepsItsContent) {
    const std::pair<const char*, int16_t> cases[] = {
        {"sle4428", 0x33}, {"sle4442", 0x35}, {"at45d041", 0x0B}, {"24c64", 7}, {"24c32", 6},
        {"24c16", 5},      {"24c08", 4},      {"24c04", 3},       {"24c02", 2}, {"24c01a", 1},
        {"", 0},
    };
    for (const auto& [description, family] : cases) {
        InProcessReader reader(description);
        const bool card = *description != '\0';
        const Bytes before = card ? reader.card().snapshot() : Bytes{};
        EXPECT_EQ(detect_card_type(reader, [&reader] { reader.power_off(); }), family) << description;
        if (card) {
            EXPECT_EQ(reader.card().snapshot(), before) << description;
        }
    }
}

TEST(Detect, WithNoReaderOpenTheExportsReturnTheirOwnCodes) {
    // No transport installed: the real link, which has no open port.
    uint8_t buffer[8] = {};
    int16_t count = 0;
    EXPECT_EQ(read_42(0, 0, 8, buffer), PEXAN_E_READ);
    EXPECT_EQ(write_42(0, 0, 8, buffer), PEXAN_E_WRITE);
    EXPECT_EQ(comp_key(0, 3, buffer), PEXAN_E_PSC);
    EXPECT_EQ(read_counter28(0, &count), PEXAN_E_READ);
    EXPECT_EQ(check_42(0), PEXAN_E_CARD_TEST);
    EXPECT_EQ(write_24c64(0, 0, 8, buffer), PEXAN_E_READ);
    EXPECT_EQ(check_24c16(0), PEXAN_E_CARD_TEST);
    EXPECT_EQ(read_45d041(0, 0, 0, 8, buffer), PEXAN_E_READ);
    EXPECT_EQ(write_45d041(0, 0, 0, 8, buffer), PEXAN_E_RANGE);
    EXPECT_EQ(check_45d041(0), PEXAN_E_LINK);  // passed through as it is
    EXPECT_EQ(check_cardtype(0), 0);
}

}  // namespace
}  // namespace pexan
