// protect and read-protect on the two SLE families.
#include <fstream>

#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;

// One SLE family's case: its PSC, the first byte to protect as a command-line address, and what
// read-protect should print once three bytes from there are protected.
struct SleCase {
    const char* card;
    const char* psc;
    const char* address;  // first protected byte
    const char* listed;   // read-protect's text for it
    const char* json;     // read-protect --json's list
};

void PrintTo(const SleCase& c, std::ostream* os) { *os << c.card; }

class Protection : public CliTest, public ::testing::WithParamInterface<SleCase> {};

TEST_P(Protection, ProtectsForGoodAndShowsIt) {
    const SleCase& c = GetParam();
    start_sim({"--card", c.card});
    const std::string psc_file = path("psc");
    // The PSC goes in through a file, so the secret check covers that route.
    std::ofstream(psc_file) << c.psc << "\n";

    // Before anything is protected, read-protect must report that no byte is.
    const CliRun none = on(Link::Usb, {"read-protect"});
    ASSERT_EQ(none.exit_code, 0) << none.err;
    EXPECT_THAT(none.out, HasSubstr("is protected"));
    EXPECT_THAT(none.out, HasSubstr("no byte"));

    // Not on a terminal, protection wants --yes.
    const CliRun unconfirmed = on(Link::Usb, {"protect", "--card", c.card, "--address", c.address, "--length", "3", "--psc-file", psc_file});
    EXPECT_EQ(unconfirmed.exit_code, 2);
    EXPECT_THAT(unconfirmed.err, HasSubstr("cannot be undone; add --yes"));

    const CliRun done = on(Link::Usb, {"protect", "--card", c.card, "--address", c.address, "--length", "3", "--psc-file", psc_file, "--yes"});
    ASSERT_EQ(done.exit_code, 0) << done.err;
    expect_no_secret(done, {c.psc});

    // The serial and USB runs, in text and in JSON, must all show the same three bytes.
    EXPECT_THAT(on(Link::Serial, {"read-protect", "--card", c.card}).out, HasSubstr(c.listed));
    EXPECT_THAT(on(Link::Usb, {"read-protect", "--json"}).out, HasSubstr(c.json));

    // A protected byte keeps its value.
    const CliRun write = on(Link::Usb, {"write", "--card", c.card, "--address", c.address, "--hex", "00", "--psc-file", psc_file});
    EXPECT_EQ(write.exit_code, 1);
    EXPECT_THAT(write.err, HasSubstr("writing the card failed [-9]"));
}

INSTANTIATE_TEST_SUITE_P(Families, Protection,
                         ::testing::Values(SleCase{"sle4442", "FFFFFF", "0x1C", "protected: 0x001C-0x001E", "\"protected\":[28,29,30]"},
                                           SleCase{"sle4428", "FFFF", "700", "protected: 0x02BC-0x02BE", "\"protected\":[700,701,702]"}),
                         [](const auto& test) { return std::string(test.param.card); });

TEST_F(CliTest, ProtectionIsRefusedWithoutThePsc) {
    start_sim({"--card", "sle4442"});
    // No PSC source is given, only --yes. The card itself refuses with -9, exit 1, and nothing
    // gets protected.
    const CliRun run = on(Link::Usb, {"protect", "--card", "sle4442", "--address", "0", "--length", "4", "--yes"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr("failed: writing the card failed [-9] (the card takes it only after its PSC was accepted)"));
    // The SLE4442 listing spans 0x0000-0x001F, 32 bytes.
    EXPECT_THAT(on(Link::Usb, {"read-protect"}).out, HasSubstr("no byte of 0x0000-0x001F is protected"));

    // Asking to protect a 24C02 gives exit 2, not the card-side 1.
    const CliRun eeprom = on(Link::Usb, {"protect", "--card", "24c02", "--address", "0", "--length", "4", "--yes"});
    EXPECT_EQ(eeprom.exit_code, 2);
}

}  // namespace
}  // namespace pexan::test
