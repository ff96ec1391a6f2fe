// 24Cxx cards: how each chip decodes the transfers the reader shapes for
// each type code.
#include <gtest/gtest.h>

#include <map>

#include "eeprom_card_fixture.h"

namespace pexan::sim {
namespace {

using namespace test;

std::vector<uint8_t> cells_of(const std::vector<std::size_t>& addresses) {
    std::vector<uint8_t> out;
    for (std::size_t a : addresses) out.push_back(pattern(a));
    return out;
}

struct ReadCase {
    const char* name;
    const char* card;
    uint8_t card_code;
    uint8_t code;       // type code of the request
    unsigned address;
    std::vector<std::size_t> cells;  // the chip cells the answer must show
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class EepromReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(EepromReads, ShowTheCellsTheChipDecodes) {
    const ReadCase& c = GetParam();
    auto card = patterned_card(c.card, c.card_code);
    const auto before = card->snapshot();
    const Answer answer = card->handle(kRead, memory_read(c.code, c.address, static_cast<unsigned>(c.cells.size())));
    EXPECT_EQ(answer.status, status::kOk);
    EXPECT_EQ(answer.data, cells_of(c.cells));
    EXPECT_EQ(card->snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EepromReads,
    ::testing::Values(
        // One address byte, high bits dropped by the chip.
        ReadCase{"C01aIgnoresBit7", "24c01a", 1, 1, 0x85, {5}},
        ReadCase{"C01aWrapsA24c02Address", "24c01a", 1, 2, 0xFF, {127}},
        ReadCase{"C01aWrapsA24c16Address", "24c01a", 1, 5, 0x7FF, {127}},
        ReadCase{"C02WrapsA24c04Address", "24c02", 2, 3, 0x1FF, {255}},
        ReadCase{"C04TakesOneBlockBit", "24c04", 3, 5, 0x7FF, {511}},
        ReadCase{"C04BlockBitFrom24c02Code", "24c04", 3, 2, 0x1FF, {511}},
        ReadCase{"C08TakesTwoBlockBits", "24c08", 4, 5, 0x6F0, {0x2F0}},
        ReadCase{"C16TakesThreeBlockBits", "24c16", 5, 5, 0x6F0, {0x6F0}},
        // Two address bytes reaching a one-byte chip: the high byte is the
        // word address, the low byte a data byte that moves the counter on
        // within the page before the repeated START.
        ReadCase{"C02GivenTwoAddressBytes", "24c02", 2, 6, 0x0123, {2, 3}},
        ReadCase{"C02PageEndRollsOver", "24c02", 2, 7, 0x1FFF, {24}},
        ReadCase{"C16PageEndRollsOver", "24c16", 5, 6, 0x0FFF, {0}},
        ReadCase{"C01aGivenTwoAddressBytes", "24c01a", 1, 7, 0x1F00, {24}},
        // Two-byte chips drop the top bits.
        ReadCase{"C32DropsBit12", "24c32", 6, 7, 0x1FFF, {4095}},
        ReadCase{"C32Own", "24c32", 6, 6, 0x0F00, {3840}},
        ReadCase{"C64Own", "24c64", 7, 7, 0x1F00, {7936}},
        ReadCase{"C64DropsBits13To15", "24c64", 7, 6, 0xE123, {0x0123}},
        // One address byte reaching a two-byte chip: it never gets a whole
        // address and reads on from its counter (0 after power-up).
        ReadCase{"C64GivenOneAddressByte", "24c64", 7, 2, 0x40, {0, 1}},
        // Runs wrap at the chip's capacity.
        ReadCase{"C01aRunWraps", "24c01a", 1, 1, 126, {126, 127, 0}},
        ReadCase{"C02RunWraps", "24c02", 2, 2, 254, {254, 255, 0, 1}},
        ReadCase{"C16RunCrossesBlocks", "24c16", 5, 5, 0x2FF, {0x2FF, 0x300}},
        ReadCase{"C64RunWraps", "24c64", 7, 7, 8190, {8190, 8191, 0}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct WriteCase {
    const char* name;
    const char* card;
    uint8_t card_code;
    uint8_t code;
    unsigned address;
    std::vector<uint8_t> bytes;
    std::map<std::size_t, uint8_t> changed;  // every cell that must change, with its new value
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class EepromWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(EepromWrites, ChangeExactlyTheCellsTheChipDecodes) {
    const WriteCase& c = GetParam();
    auto card = patterned_card(c.card, c.card_code);
    auto expected = card->snapshot();
    for (const auto& [cell, value] : c.changed) expected[cell] = value;
    EXPECT_EQ(card->handle(kWrite, memory_write(c.code, c.address, c.bytes)).status, status::kOk);
    EXPECT_EQ(card->snapshot(), expected);
}

std::vector<uint8_t> run(uint8_t first, std::size_t count) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

std::map<std::size_t, uint8_t> at(std::size_t address, const std::vector<uint8_t>& bytes, std::size_t capacity) {
    std::map<std::size_t, uint8_t> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) out[(address + i) % capacity] = bytes[i];
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EepromWrites,
    ::testing::Values(
        WriteCase{"C01aIgnoresBit7", "24c01a", 1, 1, 0x85, {0xEE}, {{5, 0xEE}}},
        WriteCase{"C02WrapsA24c08Address", "24c02", 2, 4, 0x3FF, {0xEE}, {{255, 0xEE}}},
        WriteCase{"C04BlockBitFrom24c01aCode", "24c04", 3, 1, 0x1FF, {0xEE}, {{511, 0xEE}}},
        WriteCase{"C08WrapsA24c16Address", "24c08", 4, 5, 0x7FF, {0xEE}, {{1023, 0xEE}}},
        WriteCase{"C32DropsBit12", "24c32", 6, 7, 0x1FFF, {0xEE}, {{4095, 0xEE}}},
        WriteCase{"C64Own", "24c64", 7, 7, 0x1F00, {0xEE}, {{7936, 0xEE}}},
        // Two address bytes to a one-byte chip: the low address byte is
        // written at the high byte's cell, the data at the next cell of
        // that page.
        WriteCase{"C02GivenTwoAddressBytes", "24c02", 2, 6, 0x0123, {0xEE}, {{1, 0x23}, {2, 0xEE}}},
        WriteCase{"C02PageEndRollsOver", "24c02", 2, 7, 0x1FFF, {0xEE}, {{31, 0xFF}, {24, 0xEE}}},
        WriteCase{"C16PageEndRollsOver", "24c16", 5, 6, 0x0FFF, {0xEE}, {{15, 0xFF}, {0, 0xEE}}},
        WriteCase{"C16MidPage", "24c16", 5, 6, 0x07FF, {0xEE}, {{7, 0xFF}, {8, 0xEE}}},
        // Eleven data bytes into an 8-byte page: the last three overwrite
        // the first ones.
        WriteCase{"C02PageOverrun",
                  "24c02",
                  2,
                  6,
                  0x0005,
                  run(0xA0, 10),
                  {{0, 0xA7}, {1, 0xA8}, {2, 0xA9}, {3, 0xA2}, {4, 0xA3}, {5, 0xA4}, {6, 0xA5}, {7, 0xA6}}},
        // One address byte to a two-byte chip: the first data byte completes
        // the address, the rest is written from there.
        WriteCase{"C64GivenOneAddressByte", "24c64", 7, 2, 0x40, {0xEE}, {}},
        WriteCase{"C64GivenOneAddressByteAndMore", "24c64", 7, 2, 0x40, {0x5A, 0x6B, 0x7C},
                  {{0x5A, 0x6B}, {0x5B, 0x7C}}},
        // Runs written with the card's own code land at consecutive cells:
        // the reader cuts them at its pages and sets the block bits per piece.
        WriteCase{"C02RunOverPages", "24c02", 2, 2, 5, run(0x40, 20), at(5, run(0x40, 20), 256)},
        WriteCase{"C16RunOverBlocks", "24c16", 5, 5, 0xF8, run(0x40, 16), at(0xF8, run(0x40, 16), 2048)},
        WriteCase{"C64RunWraps", "24c64", 7, 7, 8180, run(0x40, 20), at(8180, run(0x40, 20), 8192)},
        WriteCase{"C01aRunWraps", "24c01a", 1, 1, 120, run(0x40, 12), at(120, run(0x40, 12), 128)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(EepromCard, HoldsExactlyItsCapacityAndFill) {
    for (const EepromFamily& family : kEepromFamilies) {
        std::string error;
        auto card = make_card(std::string(family.name) + ":fill=5A", &error);
        ASSERT_NE(card, nullptr) << error;
        EXPECT_EQ(card->family(), family.name);
        EXPECT_EQ(card->snapshot(), std::vector<uint8_t>(family.capacity, 0x5A)) << family.name;
    }
}

// Every type code reaches every chip; nothing else does.
TEST(EepromCard, RefusesWhatIsNotAnEepromRequest) {
    for (const EepromFamily& family : kEepromFamilies) {
        SCOPED_TRACE(family.name);
        auto card = make_card(family.name, nullptr);
        const auto before = card->snapshot();
        EXPECT_EQ(card->handle(kVerify, psc_request(family.code, {0xFF, 0xFF, 0xFF})).status,
                  status::kUnknownCommand);
        EXPECT_EQ(card->handle(kWriteProtection, memory_write(family.code, 0, {0x00})).status,
                  status::kUnknownCommand);
        EXPECT_EQ(card->handle(kStatus, Bytes{family.code}).status, status::kUnknownCommand);
        EXPECT_EQ(card->handle(kWrite, Bytes{family.code, 0, 0, 0, 0, 2, 0x00}).status, status::kBadRequest);
        EXPECT_EQ(card->handle(kRead, Bytes{family.code, 0, 0, 0, 0, 1, 0x00}).status, status::kBadRequest);
        EXPECT_EQ(card->handle(kRead, memory_read(family.code, 0, 253)).status, status::kBadRequest);
        EXPECT_EQ(card->handle(kWrite, Bytes{0x08, 0, 0, 0, 0, 1, 0x00}).status, status::kWrongCardType);
        EXPECT_EQ(card->handle(kRead, memory_read(family.code, 0, 0)).data.size(), 0u);
        EXPECT_EQ(card->snapshot(), before);
    }
}

}  // namespace
}  // namespace pexan::sim
