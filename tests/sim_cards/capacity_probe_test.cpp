// The EEPROM family tests run against every EEPROM model: each must name only
// its own chip, and leave every cell as it found it. Where a two-address-byte
// probe reaches a one-address-byte chip, it does not: see kProbeDamage.
#include <gtest/gtest.h>

#include <map>

#include "eeprom_card_fixture.h"
#include "probe_driver.h"

namespace pexan::sim {
namespace {

using namespace test;

// Cells a family test leaves changed although it restores its probe bytes.
// The 24C32/24C64 probes send the top address as two bytes, high byte 0x0F or
// 0x1F; a one-byte chip takes that as the word address and the low byte 0xFF
// as data, so cell 15 or 31 receives FF. The probe's own value lands on the
// next cell of the page, which is also the cell the probe reads back and
// restores; cell 15/31 is never read, so it is never restored. Only
// check_24c16 guards cell 15.
std::map<std::size_t, uint8_t> probe_damage(uint8_t check, std::size_t capacity) {
    if (capacity > 2048) return {};
    if (check == 0x07) return {{31, 0xFF}};
    if (check == 0x06) return {{15, 0xFF}};
    return {};
}

struct Pairing {
    EepromFamily card;
    uint8_t check;
};
void PrintTo(const Pairing& c, std::ostream* os) { *os << c.card.name << " check " << c.check; }

std::vector<Pairing> every_pairing() {
    std::vector<Pairing> out;
    for (const auto& card : kEepromFamilies) {
        for (uint8_t check = 0x01; check <= 0x07; ++check) out.push_back({card, check});
    }
    return out;
}

std::string pairing_name(const ::testing::TestParamInfo<Pairing>& test_case) {
    return std::string("card_") + test_case.param.card.name + "_check" + std::to_string(test_case.param.check);
}

class FamilyTest : public ::testing::TestWithParam<Pairing> {};

TEST_P(FamilyTest, NamesOnlyItsOwnChipOnAPatternedCard) {
    const Pairing& p = GetParam();
    auto card = patterned_card(p.card.name, p.card.code);
    auto expected = card->snapshot();
    for (const auto& [cell, value] : probe_damage(p.check, p.card.capacity)) expected[cell] = value;

    ProbeDriver driver(*card);
    EXPECT_EQ(driver.check(p.check), p.check == p.card.code ? 0 : -10);
    EXPECT_EQ(card->snapshot(), expected);
}

// A blank card hides the damage: the stray FF lands on an FF cell.
TEST_P(FamilyTest, LeavesABlankCardBlank) {
    const Pairing& p = GetParam();
    auto card = make_card(p.card.name, nullptr);
    card->power_on();
    ProbeDriver driver(*card);
    EXPECT_EQ(driver.check(p.check), p.check == p.card.code ? 0 : -10);
    EXPECT_EQ(card->snapshot(), std::vector<uint8_t>(p.card.capacity, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(AllPairings, FamilyTest, ::testing::ValuesIn(every_pairing()), pairing_name);

// Each probe on its own: it passes on chips at least its size and fails by
// wrap-around on smaller ones.
class ProbeOnOneByteChips : public ::testing::TestWithParam<EepromFamily> {};

TEST_P(ProbeOnOneByteChips, PassesUpToTheCapacity) {
    const EepromFamily& family = GetParam();
    for (unsigned size = 128; size <= 8192; size *= 2) {
        SCOPED_TRACE(size);
        auto card = patterned_card(family.name, family.code);
        ProbeDriver driver(*card);
        EXPECT_EQ(driver.probe(size), size <= family.capacity);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ProbeOnOneByteChips, ::testing::ValuesIn(kEepromFamilies, kEepromFamilies + 5),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The whole detection order on every EEPROM card: the SLE and flash tests
// first, then the family tests from the largest down, each after a power-off.
int detect(Card& card) {
    card.power_off();
    if (card.handle(kRead, memory_read(0x23, 0, 4)).status == status::kOk) return 0x33;
    card.power_off();
    if (card.handle(kRead, memory_read(0x25, 0, 8)).status == status::kOk) return 0x35;
    card.power_off();
    for (int tries = 0; tries < 3; ++tries) {
        const Answer answer = card.handle(kStatus, at45_status());
        if (answer.status != status::kOk) break;
        if (!answer.data.empty() && answer.data[0] != 0x00 && answer.data[0] != 0xFF) return 0x0B;
    }
    ProbeDriver driver(card);
    for (uint8_t code = 0x07; code >= 0x01; --code) {
        card.power_off();
        if (driver.check(code) == 0) return code;
    }
    card.power_off();
    return 0;
}

class Detection : public ::testing::TestWithParam<EepromFamily> {};

TEST_P(Detection, FindsTheFamily) {
    const EepromFamily& family = GetParam();
    auto card = patterned_card(family.name, family.code);
    auto expected = card->snapshot();
    // Every larger family's test runs first.
    for (uint8_t check = 0x07; check > family.code; --check) {
        for (const auto& [cell, value] : probe_damage(check, family.capacity)) expected[cell] = value;
    }
    EXPECT_EQ(detect(*card), family.code);
    EXPECT_EQ(card->snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Families, Detection, ::testing::ValuesIn(kEepromFamilies),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace pexan::sim
