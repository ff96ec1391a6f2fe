// The reader's own commands, and the tool's conventions: usage errors,
// version, port errors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;

// One row of the table below. Each row runs twice, over serial and then over USB, against a
// simulator started with an SLE4442 card. An empty out or err matches any output, since HasSubstr
// of an empty string always finds a match.
struct ReaderCase {
    const char* name;
    // Each line goes to the simulator through ok() once, before either link runs. A row such as
    // "remove" therefore holds for both runs.
    std::vector<std::string> control;  // simulator control lines first
    std::vector<std::string> args;
    // The table uses 0 for success, 1 when the reader or the link reports a failure, and 2 for a
    // word or value the tool rejects itself, as in power_bad_word and set_baud_unlisted.
    int exit_code;
    const char* out;  // expected in stdout
    const char* err;  // expected in stderr
};

// gtest finds this overload by argument-dependent lookup and prints a failing parameter by its
// name instead of dumping the struct's bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderCommands : public CliTest, public ::testing::WithParamInterface<ReaderCase> {};

// The control lines are applied once and the simulator is not restarted between links. Whatever
// state the serial run leaves behind, after power off for instance, is the state the USB run
// starts from.
TEST_P(ReaderCommands, AnswerOverSerialAndUsb) {
    const ReaderCase& c = GetParam();
    start_sim({"--card", "sle4442"});
    for (const auto& line : c.control) sim().ok(line);
    for (bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "usb" : "serial");
        const CliRun run = usb ? on(Link::Usb, c.args) : on(Link::Serial, c.args);
        // Streaming run.err into the failure message shows the tool's own explanation when the
        // exit code is wrong.
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.out));
        EXPECT_THAT(run.err, HasSubstr(c.err));
    }
}

// The lambda turns each row's name into the test name. Names must therefore stay unique and use
// only letters, digits and underscores, as gtest requires. power_on_no_card checks the whole
// sentence, including the status number and its meaning, while eject_no_card checks only up to the
// status number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderCommands,
    ::testing::Values(
        ReaderCase{"status_card", {}, {"status"}, 0, "a card is in the reader", ""},
        ReaderCase{"status_json_empty", {"remove"}, {"status", "--json"}, 0, "\"card\":false", ""},
        ReaderCase{"version", {}, {"version", "--json"}, 0, "\"library\":\"PXCARDDLL--VER1.21\"", ""},
        ReaderCase{"beep", {}, {"beep", "--ms", "30"}, 0, "", ""},
        ReaderCase{"power_off", {}, {"power", "off"}, 0, "", ""},
        ReaderCase{"power_on_no_card", {"remove"}, {"power", "on"}, 1, "",
                   "powering the card on failed: the reader answered status 249 (no card)"},
        ReaderCase{"eject_no_card", {"remove"}, {"eject"}, 1, "", "ejecting the card failed: the reader answered status 249"},
        ReaderCase{"power_bad_word", {}, {"power", "up"}, 2, "", "up"},
        ReaderCase{"set_baud_unlisted", {}, {"set-baud", "1234"}, 2, "", "set-baud takes one of"}),
    [](const auto& test) { return std::string(test.param.name); });

// The second command asks for status rather than trusting eject's exit code. This proves the
// simulator no longer holds a card.
TEST_F(CliTest, EjectTakesTheCardOut) {
    start_sim({"--card", "sle4442"});
    EXPECT_EQ(on(Link::Serial, {"eject"}).exit_code, 0);
    EXPECT_THAT(on(Link::Serial, {"status"}).out, HasSubstr("no card in the reader"));
}

TEST_F(CliTest, APortTheUserMayNotOpenNamesTheDialoutGroup) {
    start_sim({"--card", "sle4442", "--no-usb"});
    // Mode 0 leaves no read or write permission on the pty, so only a process that ignores
    // permissions can open it.
    ASSERT_EQ(::chmod(sim().pty().c_str(), 0), 0);
    std::vector<std::string> argv;
    // --clear-groups drops root's supplementary groups as well, so no group membership can grant
    // access to the device.
    if (::geteuid() == 0)  // root opens any device: run as nobody
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), {PEXAN_CLI_PATH, "--port", sim().pty(), "status"});
    const CliRun run = run_command(argv);
    EXPECT_EQ(run.exit_code, 1);
    // The expected message joins the numeric code, the device path, the system's reason and the
    // hint in one sentence.
    EXPECT_THAT(run.err, HasSubstr("the port cannot be opened [-32]; " + sim().pty() +
                                   ": permission denied; add yourself to the dialout group"));
}

// There are three runs. The first traces to stderr ("-"), the second traces to a file over USB,
// and the third is untraced and must leave stderr empty. This shows that tracing lasts only for
// the run that asked for it.
TEST_F(CliTest, TraceLogsTheFramesOfThisRunOnly) {
    start_sim({"--card", "sle4442"});
    const CliRun traced = on(Link::Serial, {"--trace", "-", "status"});
    ASSERT_EQ(traced.exit_code, 0) << traced.err;
    EXPECT_THAT(traced.out, HasSubstr("a card is in the reader"));
    // The serial wire form has a 10 before the closing 03 that the USB wire form checked below
    // lacks. The decoded command line is the same on both links.
    EXPECT_THAT(traced.err, HasSubstr("send command 74, data - | wire 02 00 74 00 74 10 03"));
    EXPECT_THAT(traced.err, HasSubstr("receive status 00, data - | wire 02 00 00 00 00 10 03"));
    EXPECT_THAT(traced.err, HasSubstr("result 0"));
    const std::string file = path("trace.txt");
    ASSERT_EQ(on(Link::Usb, {"--trace", file, "status"}).exit_code, 0);
    // The file is read back by a separate process, so the check covers what actually reached the
    // disk after pexan exited.
    const CliRun shown = run_command({"/bin/cat", file});
    EXPECT_THAT(shown.out, HasSubstr("send command 74, data - | wire 02 00 74 00 74 03"));
    EXPECT_EQ(on(Link::Serial, {"status"}).err, "");
}

// The simulator keeps the rate that set-baud stored for the rest of the test. Runs at the default
// rate then fail, baud searches rates and reports 19200, and only an explicit --baud 19200 gets
// through.
TEST_F(CliTest, BaudFindsTheRateSetBaudStored) {
    start_sim({"--card", "sle4442"});
    EXPECT_THAT(on(Link::Serial, {"baud"}).out, HasSubstr("answers at 9600 baud"));
    const CliRun set = on(Link::Serial, {"set-baud", "19200"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    // The output tells the user which option the next run needs.
    EXPECT_THAT(set.out, HasSubstr("--baud 19200"));
    // The old rate no longer reaches the reader; the search finds the new one.
    EXPECT_EQ(on(Link::Serial, {"status"}).exit_code, 1);
    EXPECT_THAT(on(Link::Serial, {"baud", "--json"}).out, HasSubstr("\"baud\":19200"));
    EXPECT_EQ(on(Link::Serial, {"--baud", "19200", "status"}).exit_code, 0);
}

TEST_F(CliTest, PortsListsTheComNamesOfTheEnvironment) {
    start_sim({"--card", "sle4442", "--no-usb"});
    // The name COM3 comes from the PEXAN_COM3 variable. Each run gets only the environment it is
    // given, so the second run below passes the variable again.
    const CliRun run = run_pexan({"ports"}, {{"PEXAN_COM3", sim().pty()}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(sim().pty()));
    EXPECT_THAT(run.out, HasSubstr("COM3 (PEXAN_COM3)"));
    // And COM3 reaches the reader.
    EXPECT_THAT(run_pexan({"--port", "COM3", "status"}, {{"PEXAN_COM3", sim().pty()}}).out,
                HasSubstr("a card is in the reader"));
}

// There are four distinct failures: a missing device file, a port locked by someone else, a reader
// that stays silent, and a USB socket that does not exist. Each message names its numeric code in
// brackets.
TEST_F(CliTest, PortFailuresAreSentencesWithTheCode) {
    start_sim({"--card", "sle4442"});
    const CliRun missing = run_pexan({"--port", path("no-such-tty"), "status"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_THAT(missing.err, HasSubstr("the port cannot be opened [-32]; " + path("no-such-tty") +
                                       ": No such file or directory"));

    // Held by another program: the library opens ports exclusively.
    const int held = ::open(sim().pty().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the test fail at once instead of hanging if the lock cannot be taken. The
    // descriptor stays open until the CLI run ends, and is closed before the checks so later runs
    // can open the port.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const CliRun busy = on(Link::Serial, {"status"});
    ::close(held);
    EXPECT_EQ(busy.exit_code, 1);
    EXPECT_THAT(busy.err, HasSubstr("the port is in use by another program [-5]"));

    // The silent fault gives -3, a failed exchange, as opposed to -32 for a port that cannot be
    // opened.
    sim().ok("fault silent");
    const CliRun silent = on(Link::Serial, {"status"});
    EXPECT_EQ(silent.exit_code, 1);
    EXPECT_THAT(silent.err, HasSubstr("asking the reader for its status failed: the reader's answer was malformed or missing"));
    EXPECT_THAT(silent.err, HasSubstr("[-3]"));

    // CH375_SIM points at a path where nothing listens, so the USB open fails with -32.
    const CliRun no_usb = run_pexan({"--port", "usb", "status"}, {{"CH375_SIM", path("no-socket")}});
    EXPECT_EQ(no_usb.exit_code, 1);
    EXPECT_THAT(no_usb.err, HasSubstr("opening the reader on USB failed: the simulated reader at " + path("no-socket") +
                                      " does not answer [-32]"));
}

// None of these runs starts a simulator. Each command must be rejected while its arguments are
// checked, and exit code 2 marks these usage errors.
TEST(CliConventions, UsageErrorsExitTwoWithAHint) {
    const CliRun typo = run_pexan({"stauts"});
    EXPECT_EQ(typo.exit_code, 2);
    EXPECT_THAT(typo.err, HasSubstr("did you mean 'status'"));

    const CliRun no_port = run_pexan({"status"});
    EXPECT_EQ(no_port.exit_code, 2);
    EXPECT_THAT(no_port.err, HasSubstr("give --port"));

    const CliRun bad_option = run_pexan({"--port", "usb", "read", "--lenght", "4"});
    EXPECT_EQ(bad_option.exit_code, 2);
    // The value that follows the unknown option is counted in the message but never printed.
    EXPECT_THAT(bad_option.err, HasSubstr("unknown option --lenght (and 1 value, not shown); did you mean --length?"));

    // A value after a misspelt option may be a PSC: it is not repeated.
    const CliRun misspelt = run_pexan({"--port", "usb", "psc", "verify", "--pcs", "5A3C71"});
    EXPECT_EQ(misspelt.exit_code, 2);
    EXPECT_THAT(misspelt.err, HasSubstr("did you mean --psc?"));
    // The value must stay out of the output both when the misspelt option follows the subcommand
    // and when it comes before it.
    expect_no_secret(misspelt, {"5A3C71"});
    const CliRun before = run_pexan({"--port", "usb", "--pcs", "5A3C71", "psc", "verify"});
    EXPECT_EQ(before.exit_code, 2);
    expect_no_secret(before, {"5A3C71"});

    // Options are checked before the reader: none is there to be opened.
    const CliRun bad_address = run_pexan({"--port", "usb", "read", "--card", "sle4442", "--address", "300"});
    EXPECT_EQ(bad_address.exit_code, 2);
    EXPECT_THAT(bad_address.err, HasSubstr("--address wants a number from 0 to 255"));

    const CliRun no_choice = run_pexan({"psc"});
    EXPECT_EQ(no_choice.exit_code, 2);
    EXPECT_THAT(no_choice.err, HasSubstr("give one of verify, change, read, counter"));

    // COM names are accepted only from COM1 to COM20, and the error message says so.
    const CliRun bad_com = run_pexan({"--port", "COM21", "status"});
    EXPECT_EQ(bad_com.exit_code, 2);
    EXPECT_THAT(bad_com.err, HasSubstr("COM1 to COM20"));
}

TEST(CliConventions, HelpAndVersionExitZero) {
    const CliRun version = run_pexan({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // PEXAN_PROJECT_VERSION must expand to a string literal, because it is joined to "pexan " at
    // compile time.
    EXPECT_THAT(version.out, HasSubstr("pexan " PEXAN_PROJECT_VERSION));
    const CliRun help = run_pexan({"read", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.out, HasSubstr("--length"));
}

}  // namespace
}  // namespace pexan::test
