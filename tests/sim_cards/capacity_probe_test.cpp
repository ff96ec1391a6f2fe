// The library's EEPROM family tests, probes and card detection run against
// every EEPROM chip model: each test must name only its own chip, and leave
// every cell as it found it, also where a two-address-byte probe reaches a
// one-address-byte chip.
#include <gtest/gtest.h>

#include "detect.h"
#include "eeprom.h"
#include "eeprom_card_fixture.h"
#include "in_process_reader.h"

namespace pexan::sim {
namespace {

using namespace test;
using pexan::test::InProcessReader;

struct Pairing {
    EepromFamily card;
    uint8_t check;
};
void PrintTo(const Pairing& c, std::ostream* os) { *os << c.card.name << " check " << int(c.check); }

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

// Cells 15 and 31, which the 24C32 and 24C64 probes' address bytes reach on
// a one-byte chip, hold the pattern and not FF, so a lost cell shows.
TEST_P(FamilyTest, NamesOnlyItsOwnChipOnAPatternedCard) {
    const Pairing& p = GetParam();
    InProcessReader reader(patterned_card(p.card.name, p.card.code));
    const auto before = reader.card().snapshot();
    EXPECT_EQ(eeprom_check(reader, p.check), p.check == p.card.code ? 0 : -10);
    EXPECT_EQ(reader.card().snapshot(), before);
}

TEST_P(FamilyTest, LeavesABlankCardBlank) {
    const Pairing& p = GetParam();
    InProcessReader reader(p.card.name);
    EXPECT_EQ(eeprom_check(reader, p.check), p.check == p.card.code ? 0 : -10);
    EXPECT_EQ(reader.card().snapshot(), std::vector<uint8_t>(p.card.capacity, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(AllPairings, FamilyTest, ::testing::ValuesIn(every_pairing()), pairing_name);

// Each probe on its own: it passes on chips at least its size and fails by
// wrap-around on smaller ones.
class ProbeOnOneByteChips : public ::testing::TestWithParam<EepromFamily> {};

TEST_P(ProbeOnOneByteChips, PassesUpToTheCapacity) {
    const EepromFamily& family = GetParam();
    for (uint16_t size = 128; size <= 8192; size = static_cast<uint16_t>(size * 2)) {
        SCOPED_TRACE(size);
        InProcessReader reader(patterned_card(family.name, family.code));
        EXPECT_EQ(eeprom_probe(reader, size) == 0, size <= family.capacity);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ProbeOnOneByteChips, ::testing::ValuesIn(kEepromFamilies, kEepromFamilies + 5),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The whole detection order on every EEPROM chip: the SLE and flash tests
// first, then the family tests from the largest down, each after a
// power-off. No cell changes, whichever tests ran before the card's own.
class Detection : public ::testing::TestWithParam<EepromFamily> {};

TEST_P(Detection, FindsTheFamilyAndKeepsEveryCell) {
    const EepromFamily& family = GetParam();
    InProcessReader reader(patterned_card(family.name, family.code));
    const auto before = reader.card().snapshot();
    EXPECT_EQ(detect_card_type(reader, [&reader] { reader.power_off(); }), family.code);
    EXPECT_EQ(reader.card().snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Families, Detection, ::testing::ValuesIn(kEepromFamilies),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace pexan::sim
