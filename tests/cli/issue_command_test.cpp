// issue: the headless issuing loop over the simulator's card feed.
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kOld = "5A3C71";
constexpr const char* kNew = "C0FFEE";
constexpr const char* kOther = "123456";

// Splits on newlines; a trailing newline adds no empty last element, so "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Reads the whole file as text; a file that cannot be opened reads as empty.
std::string slurp(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A card pulled out between the verification and the change, a card to
// issue, a card with another PSC, a card of another family, a card to issue.
TEST_F(CliTest, IssueRunsTheLoopOverAFeedOfCards) {
    const std::string card = std::string("sle4442:psc=") + kOld;
    // The card in the reader at the start plus the four on the feed make the five cards that
    // --cards 5 asks for, in the order the comment above lists.
    start_sim({"--card", card, "--feed", card, "--feed", std::string("sle4442:psc=") + kOther, "--feed", "24c02",
               "--feed", card});
    // The verification goes by; the card is gone before the change arrives.
    sim().ok("fault pull on=79");
    const std::string log = path("issued.csv");
    // The log already holds its header and one row. The run must append below them and must not
    // write the header again.
    std::ofstream(log) << "time,card,outcome,error_counter\n2024-01-01T00:00:00Z,1,issued,\n";

    const CliRun run = on(Link::Usb, {"issue", "--cards", "5", "--interval", "50", "--log", log},
                              {{"PEXAN_PSC", kOld}, {"PEXAN_NEW_PSC", kNew}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{
                                  "card 1: PSC change refused, error counter unreadable (card taken out?)",
                                  "card 2: issued",
                                  "card 3: old PSC refused, error counter 2",
                                  "card 4: not an SLE4442 card",
                                  "card 5: issued",
                                  "5 cards: 2 issued, 1 not an SLE4442 card, 1 old PSC refused, 1 PSC change refused",
                              }));

    const std::string record = slurp(log);
    const auto rows = lines(record);
    // The header, the old row and one row per card: 1 + 1 + 5 = 7.
    ASSERT_EQ(rows.size(), 7u) << record;
    EXPECT_EQ(rows[0], "time,card,outcome,error_counter");  // the header once, the old line kept
    EXPECT_EQ(rows[1], "2024-01-01T00:00:00Z,1,issued,");
    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    const std::vector<std::string> expected = {"1,PSC change refused,", "2,issued,", "3,old PSC refused,2",
                                               "4,not an SLE4442 card,", "5,issued,"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& row = rows[i + 2];
        // Each row is a 20-character UTC time, a comma at index 20, then the rest from index 21.
        // The size check keeps substr(21) in range.
        ASSERT_GT(row.size(), 21u);
        EXPECT_TRUE(std::regex_match(row.substr(0, 20), time)) << row;
        EXPECT_EQ(row.substr(21), expected[i]);
    }
    // Neither the log nor either output stream may hold the old PSC, the new one or the other
    // card's.
    for (const char* secret : {kOld, kNew, kOther}) EXPECT_EQ(record.find(secret), std::string::npos);
    expect_no_secret(run, {kOld, kNew, kOther});
}

// A wrong PSC would lock a card with one attempt left: issue reports it
// and leaves it alone, unless --last-attempt is given.
TEST_F(CliTest, IssueLeavesTheLastAttemptAloneUnlessAskedTo) {
    // One attempt left on a card whose PSC is the one given.
    start_sim({"--card", std::string("sle4442:psc=") + kOld + ":attempts=1"});
    const EnvList secrets{{"PEXAN_PSC", kOld}, {"PEXAN_NEW_PSC", kNew}};
    const CliRun kept = on(Link::Usb, {"issue", "--cards", "1", "--interval", "50", "--log", path("log.csv")}, secrets);
    ASSERT_EQ(kept.exit_code, 0) << kept.err;
    EXPECT_EQ(lines(kept.out),
              (std::vector<std::string>{"card 1: last attempt kept, error counter 1 (a wrong PSC would lock it; "
                                        "--last-attempt presents it anyway)",
                                        "1 card: 1 last attempt kept"}));
    for (const std::string& request : sim().requests()) EXPECT_NE(request.substr(0, 2), "7A") << "a PSC was presented";

    // The same simulated card, still on one attempt since nothing was presented, is run again with
    // --last-attempt and the same log file.
    const CliRun used = on(Link::Usb, {"issue", "--cards", "1", "--interval", "50", "--last-attempt", "--log", path("log.csv")},
                               secrets);
    ASSERT_EQ(used.exit_code, 0) << used.err;
    EXPECT_EQ(lines(used.out), (std::vector<std::string>{"card 1: issued", "1 card: 1 issued"}));
    expect_no_secret(used, {kOld, kNew});
}

TEST_F(CliTest, IssueEndsAfterItsTimeWithoutCards) {
    // The simulator starts with no card and no feed.
    start_sim({});
    const CliRun run = on(Link::Usb, {"issue", "--seconds", "2", "--log", path("log.csv")},
                              {{"PEXAN_PSC", kOld}, {"PEXAN_NEW_PSC", kNew}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "0 cards\n");
    // The log gets its header even when no card came.
    EXPECT_EQ(slurp(path("log.csv")), "time,card,outcome,error_counter\n");
}

TEST_F(CliTest, IssueStopsAtSigintAfterTheCardUnderWay) {
    // The feed never runs dry, so only the signal ends the loop.
    start_sim({"--feed-endless", std::string("sle4442:psc=") + kOld});
    const std::string log = path("log.csv");
    // run_interrupted takes a full argv, so the port and the simulator's USB socket are given
    // directly rather than through on(). SIGINT is sent 4 s after the start.
    const CliRun run = run_interrupted({PEXAN_CLI_PATH, "--port", "usb", "issue", "--interval", "50", "--log", log},
                                       {{"CH375_SIM", sim().usb()}, {"PEXAN_PSC", kOld}, {"PEXAN_NEW_PSC", kNew}},
                                       Interrupt{SIGINT, std::chrono::milliseconds(4000)});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto printed = lines(run.out);
    // At least one card line plus the summary line.
    ASSERT_GE(printed.size(), 2u) << run.out;
    EXPECT_THAT(printed.back(), HasSubstr("issued (stopped by a signal)"));
    // Every card printed is recorded, and none was left half done.
    const auto rows = lines(slurp(log));
    // The header row pairs with the summary line, so the counts match only when every printed card
    // has its row.
    EXPECT_EQ(rows.size(), printed.size());
    for (std::size_t i = 0; i + 1 < printed.size(); ++i) EXPECT_EQ(printed[i], "card " + std::to_string(i + 1) + ": issued");
}

TEST_F(CliTest, IssueRefusesAnUnusablePscBeforeTouchingAnything) {
    start_sim({"--card", "sle4442"});
    const CliRun run = on(Link::Usb, {"issue", "--cards", "1", "--log", path("log.csv")},
                              {{"PEXAN_PSC", kOld}, {"PEXAN_NEW_PSC", "C0FFE"}});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.err, HasSubstr("the new PSC from PEXAN_NEW_PSC is not 6 hex digits"));
    EXPECT_FALSE(std::ifstream(path("log.csv")).good());
    EXPECT_EQ(sim().ok("history"), "") << "no request reaches the reader";
}

}  // namespace
}  // namespace pexan::test
