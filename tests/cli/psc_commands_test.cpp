// psc verify, change, read and counter; where a PSC may come from, and that
// it is never shown.
#include <fstream>
#include <sys/stat.h>

#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kPsc = "5A3C71";
constexpr const char* kWrong = "123456";
constexpr const char* kNewPsc = "C0FFEE";

// One way of handing the PSC to psc verify; "FILE" in args stands for the scratch file's path.
struct Source {
    const char* name;
    std::vector<std::string> args;  // beside the file, which is `psc` in the scratch folder
    EnvList env;
    bool warns;  // about the command line
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class PscSources : public CliTest, public ::testing::WithParamInterface<Source> {};

TEST_P(PscSources, VerifyTakesThePscWithoutShowingIt) {
    const Source& s = GetParam();
    start_sim({"--card", std::string("sle4442:psc=") + kPsc});
    const std::string file = path("psc");
    // Leading spaces and a trailing newline surround the PSC, and the file reader must strip them.
    std::ofstream(file) << "  " << kPsc << "\n";
    ::chmod(file.c_str(), 0600);
    std::vector<std::string> args{"psc", "verify"};
    for (const auto& a : s.args) args.push_back(a == "FILE" ? file : a);
    const CliRun run = on(Link::Usb, args, s.env);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("the PSC was accepted"));
    // Of these sources, only the command line is expected to warn that the PSC is visible to
    // others.
    EXPECT_EQ(run.err.find("visible to other users") != std::string::npos, s.warns) << run.err;
    expect_no_secret(run, {kPsc});
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PscSources,
    ::testing::Values(Source{"file", {"--psc-file", "FILE"}, {}, false},
                      Source{"environment", {}, {{"PEXAN_PSC", "5a3c71"}}, false},
                      Source{"command_line", {"--psc", kPsc}, {}, true},
                      Source{"file_beats_environment", {"--psc-file", "FILE"}, {{"PEXAN_PSC", kWrong}}, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, RefusedPscTellsTheAttemptsLeft) {
    start_sim({"--card", std::string("sle4442:psc=") + kPsc});
    // Wrong PSC over serial: exit 1 with 2 attempts left. The counter run that follows confirms
    // the card recorded it.
    const CliRun wrong = on(Link::Serial, {"psc", "verify", "--card", "sle4442"}, {{"PEXAN_PSC", kWrong}});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_THAT(wrong.err, HasSubstr("presenting the PSC to the SLE4442 failed: the PSC was not accepted [-15]; 2 attempts left"));
    expect_no_secret(wrong, {kWrong, kPsc});
    EXPECT_THAT(on(Link::Serial, {"psc", "counter", "--json"}).out, HasSubstr("\"attempts_left\":2"));

    // A malformed PSC is refused before the card is touched, without echo.
    const CliRun malformed = on(Link::Serial, {"psc", "verify"}, {{"PEXAN_PSC", "12345G"}});
    EXPECT_EQ(malformed.exit_code, 2);
    EXPECT_THAT(malformed.err, HasSubstr("the PSC from PEXAN_PSC is not 6 hex digits"));
    expect_no_secret(malformed, {"12345G"});
    // Still 2 attempts left: the malformed PSC cost none.
    EXPECT_THAT(on(Link::Serial, {"psc", "counter"}).out, HasSubstr("2 attempts left"));

    // No terminal to ask on.
    const CliRun absent = on(Link::Serial, {"psc", "verify"});
    // The run goes through pipes, so with no PSC source there is no terminal to prompt on, and it
    // exits 2.
    EXPECT_EQ(absent.exit_code, 2);
    EXPECT_THAT(absent.err, HasSubstr("no PSC given"));
}

TEST_F(CliTest, ChangeProvesTheNewPscAfterAPowerCycle) {
    start_sim({"--card", std::string("sle4442:psc=") + kPsc});
    const CliRun change = on(Link::Usb, {"psc", "change", "--card", "sle4442"}, {{"PEXAN_PSC", kPsc}, {"PEXAN_NEW_PSC", kNewPsc}});
    ASSERT_EQ(change.exit_code, 0) << change.err;
    EXPECT_THAT(change.out, HasSubstr("changed, and the new one accepted after a power cycle"));
    // Neither PSC is printed. The snapshot is hex, two digits a byte, so substr(2 * 260) starts at
    // byte 260.
    expect_no_secret(change, {kPsc, kNewPsc});
    // The card's security memory: counter 07, then the new PSC.
    EXPECT_EQ(sim().ok("snapshot").substr(2 * 260), std::string("07") + kNewPsc);

    // The old PSC is refused now.
    const CliRun old = on(Link::Usb, {"psc", "verify"}, {{"PEXAN_PSC", kPsc}});
    EXPECT_EQ(old.exit_code, 1);
}

TEST_F(CliTest, Sle4428PscChangeAndCounter) {
    // A two-byte PSC as four hex digits, with five attempts to start with.
    start_sim({"--card", "sle4428:psc=1234:attempts=5"});
    EXPECT_THAT(on(Link::Usb, {"psc", "counter"}).out, HasSubstr("5 attempts left"));
    const CliRun change = on(Link::Usb, {"psc", "change", "--card", "sle4428"}, {{"PEXAN_PSC", "1234"}, {"PEXAN_NEW_PSC", "ABCD"}});
    ASSERT_EQ(change.exit_code, 0) << change.err;
    expect_no_secret(change, {"1234", "ABCD"});
    // The new PSC is accepted in a later run.
    EXPECT_EQ(on(Link::Usb, {"psc", "verify"}, {{"PEXAN_PSC", "ABCD"}}).exit_code, 0);
}

// Every command that presents a PSC reads the error counter first: a locked
// card gets nothing, nor, without --last-attempt, a card that a wrong PSC
// would lock.
struct LowCounter {
    const char* name;
    const char* card;
    // The command and its arguments; the test appends --json.
    std::vector<std::string> args;
    const char* says;     // on standard error
    const char* refusal;  // the JSON printed with --json
};
void PrintTo(const LowCounter& c, std::ostream* os) { *os << c.name; }

class PscWithheld : public CliTest, public ::testing::WithParamInterface<LowCounter> {};

TEST_P(PscWithheld, NothingIsPresentedOrWritten) {
    const LowCounter& c = GetParam();
    start_sim({"--card", c.card});
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    // The SLE4428's PSC has two bytes.
    const bool sle4428 = std::string(c.card).rfind("sle4428", 0) == 0;
    // For the SLE4428 both PSCs are cut to their first four digits: "5A3C71" gives "5A3C" and
    // "C0FFEE" gives "C0FF".
    const CliRun run = on(Link::Usb, args, {{"PEXAN_PSC", sle4428 ? std::string(kPsc).substr(0, 4) : kPsc},
                                     {"PEXAN_NEW_PSC", sle4428 ? std::string(kNewPsc).substr(0, 4) : kNewPsc}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(c.says));
    // Even when refused, --json prints an object on standard output with presented false and the
    // counter read.
    EXPECT_EQ(run.out, std::string(c.refusal) + "\n");
    expect_no_secret(run, {kPsc, kNewPsc});
    // Only reads reached the card: the counter, and the slot when asked.
    for (const std::string& request : sim().requests())
        EXPECT_TRUE(request.rfind("7C:", 0) == 0 || request.rfind("74:", 0) == 0) << request;
}

// Standard-error texts expected when one attempt is left and when the card is locked.
const char* const kOneLeft = "has a single PSC attempt left, and a wrong PSC would lock it for good; no PSC was "
                             "presented (give --last-attempt to present it anyway)";
const char* const kLocked = "is locked: no PSC attempts are left; no PSC was presented";

// Verify, change, write and protect on an SLE4442 with one attempt left or locked, and verify on
// an SLE4428 with one attempt left.
INSTANTIATE_TEST_SUITE_P(
    Commands, PscWithheld,
    ::testing::Values(
        LowCounter{"VerifyOneLeft", "sle4442:psc=5A3C71:attempts=1", {"psc", "verify", "--card", "sle4442"}, kOneLeft,
                   R"({"card":"sle4442","presented":false,"accepted":false,"attempts_left":1})"},
        LowCounter{"VerifyLocked", "sle4442:psc=5A3C71:locked", {"psc", "verify", "--card", "sle4442"}, kLocked,
                   R"({"card":"sle4442","presented":false,"accepted":false,"attempts_left":0})"},
        LowCounter{"ChangeOneLeft", "sle4442:psc=5A3C71:attempts=1", {"psc", "change", "--card", "sle4442"}, kOneLeft,
                   R"({"card":"sle4442","presented":false,"accepted":false,"attempts_left":1})"},
        LowCounter{"WriteOneLeft", "sle4442:psc=5A3C71:attempts=1",
                   {"write", "--card", "sle4442", "--address", "64", "--hex", "01"}, kOneLeft,
                   R"({"card":"sle4442","presented":false,"accepted":false,"attempts_left":1})"},
        LowCounter{"ProtectLocked", "sle4442:psc=5A3C71:locked",
                   {"protect", "--card", "sle4442", "--address", "0", "--length", "1", "--yes"}, kLocked,
                   R"({"card":"sle4442","presented":false,"accepted":false,"attempts_left":0})"},
        LowCounter{"Sle4428OneLeft", "sle4428:psc=5A3C:attempts=1", {"psc", "verify", "--card", "sle4428"}, kOneLeft,
                   R"({"card":"sle4428","presented":false,"accepted":false,"attempts_left":1})"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, LastAttemptIsPresentedOnlyWhenAskedFor) {
    start_sim({"--card", std::string("sle4442:psc=") + kPsc + ":attempts=1"});
    // --last-attempt makes the PSC go out despite the single attempt left.
    const CliRun run = on(Link::Usb, {"psc", "verify", "--card", "sle4442", "--last-attempt", "--json"}, {{"PEXAN_PSC", kPsc}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The accepted PSC brings attempts_left from 1 back to 3.
    EXPECT_EQ(run.out, "{\"card\":\"sle4442\",\"presented\":true,\"accepted\":true,\"attempts_left\":3}\n");

    // A refusal after a presentation carries the attempts left too.
    const CliRun wrong = on(Link::Usb, {"psc", "verify", "--card", "sle4442", "--json"}, {{"PEXAN_PSC", kWrong}});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(wrong.out, "{\"card\":\"sle4442\",\"presented\":true,\"accepted\":false,\"attempts_left\":2}\n");
    // The right PSC brings the count back to 3; "verified" is false because --verify is not given.
    const CliRun written = on(Link::Usb, {"write", "--card", "sle4442", "--address", "64", "--hex", "01 02", "--json"},
                                  {{"PEXAN_PSC", kPsc}});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    EXPECT_EQ(written.out,
              "{\"card\":\"sle4442\",\"address\":64,\"length\":2,\"verified\":false,\"attempts_left\":3}\n");
}

TEST_F(CliTest, PscReadNeedsShow) {
    start_sim({"--card", std::string("sle4442:psc=") + kPsc});
    // Without --show the command is refused with exit 2.
    const CliRun refused = on(Link::Usb, {"psc", "read"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_THAT(refused.err, HasSubstr("add --show"));

    // verify runs first, in its own process, and must succeed before the read.
    ASSERT_EQ(on(Link::Usb, {"psc", "verify", "--card", "sle4442"}, {{"PEXAN_PSC", kPsc}}).exit_code, 0);
    // Asked for explicitly, the PSC is shown (and only then).
    const CliRun shown = on(Link::Usb, {"psc", "read", "--card", "sle4442", "--show"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(shown.out, std::string(kPsc) + "\n");
}

TEST_F(CliTest, PscCommandsRefuseCardsWithoutPsc) {
    start_sim({"--card", "24c16"});
    // A 24C16 is detected and the command exits 1, naming the family.
    const CliRun run = on(Link::Usb, {"psc", "counter"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr("the card in the reader is a 24C16 card, which has no PSC"));
}

}  // namespace
}  // namespace pexan::test
