// What only a terminal gets: the progress bar of long transfers and the
// PSC prompt without echo.
#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The same 8 KiB read runs twice. On a terminal the bar is drawn in out and shows the total, a
// rate and the time left. Piped, the read must write nothing to either stream.
TEST_F(CliTest, ProgressBarOnlyOnATerminal) {
    start_sim({"--card", "24c64"});
    const std::vector<std::string> args{"--port", "usb", "read", "--card", "24c64", "-o", path("card.bin")};
    const EnvList env{{"CH375_SIM", sim().usb()}};

    const CliRun terminal = run_pexan_on_terminal(args, env);
    ASSERT_EQ(terminal.exit_code, 0) << terminal.out;
    EXPECT_THAT(terminal.out, HasSubstr("reading ["));
    EXPECT_THAT(terminal.out, HasSubstr("100% 8.0 KiB of 8.0 KiB"));
    EXPECT_THAT(terminal.out, HasSubstr("/s"));
    EXPECT_THAT(terminal.out, HasSubstr("left"));

    const CliRun piped = run_pexan(args, env);
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, "");
}

TEST_F(CliTest, PromptedPscIsNotEchoed) {
    start_sim({"--card", "sle4442:psc=5A3C71"});
    // Each pair answers the prompt named in it with the given text. If the answer appeared in out,
    // the terminal would have echoed it.
    const CliRun run = run_pexan_on_terminal({"--port", "usb", "psc", "verify"}, {{"CH375_SIM", sim().usb()}},
                                             {{"PSC: ", "5A3C71"}});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("PSC: "));
    EXPECT_THAT(run.out, HasSubstr("the PSC was accepted"));
    EXPECT_THAT(run.out, Not(HasSubstr("5A3C71")));
}

TEST_F(CliTest, NewPscIsAskedTwice) {
    start_sim({"--card", "sle4442:psc=5A3C71"});
    const CliRun run = run_pexan_on_terminal({"--port", "usb", "psc", "change", "--card", "sle4442"},
                                             {{"CH375_SIM", sim().usb()}, {"PEXAN_PSC", "5A3C71"}},
                                             {{"new PSC: ", "C0FFEE"}, {"new PSC again: ", "C0FFEF"}});
    // The two entries differ only in their last digit, and the mismatch is a usage error.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.out, HasSubstr("the two entries of the new PSC differ"));
    // "C0FFE" is the prefix both entries share, so this one check covers both entries.
    EXPECT_THAT(run.out, Not(HasSubstr("C0FFE")));
    // Nothing reached the card: its counter is untouched.
    EXPECT_EQ(sim().ok("snapshot").substr(2 * 260), "075A3C71");
}

}  // namespace
}  // namespace pexan::test
