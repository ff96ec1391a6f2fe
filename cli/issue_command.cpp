// issue: the desktop tool's automatic issuing loop without a window. Each
// SLE4442 put into the reader gets its PSC verified once, the new PSC
// written, a power cycle and the new PSC verified; one line per card is
// printed and recorded in an append-only CSV file.
#include <cstdio>
#include <unistd.h>

#include "commands.h"
#include "failures.h"
#include "issue_host.h"
#include "issue_log.h"
#include "issue_outcome.h"
#include "issue_run.h"
#include "issuing_loop.h"
#include "numbers.h"
#include "program_state.h"
#include "reader_session.h"

namespace pexan::cli {

namespace {

// This is the SLE4442 PSC length, used as the byte count for both the present PSC and the new PSC.
constexpr int kSle4442PscBytes = 3;

// The numbers are kept as text and checked in issue(); the defaults give 700 ms between looks, no
// card limit and no time limit.
struct IssueOptions {
    SecretOptions old_psc;
    SecretOptions new_psc;
    std::string interval = "700";
    std::string cards = "0";
    std::string seconds = "0";
    std::string log = "pexan-issue.csv";
    bool last_attempt = false;
};

// Gives the warning text for outcomes the loop reports without a card result; any outcome other
// than the two named ones gets the unreadable-counter words.
std::string note_words(cardtool::TickOutcome outcome) {
    switch (outcome) {
    case cardtool::TickOutcome::CardUnclear:
        return "status answers were lost, and the card in the reader reads like the card before, which already had a "
               "PSC presented: it is left alone; if it is a new card, take it out and put it back";
    case cardtool::TickOutcome::CardUnconfirmed:
        return "status answers were lost, and the card in the reader cannot be read; nothing is presented to it until "
               "it can be told apart from the card before";
    default:
        return "the error counter of the card in the reader cannot be read; nothing is presented to it until it can";
    }
}

// Builds "card N: outcome", adding the error counter only for outcomes that report one; an empty
// counter string is shown as unreadable.
std::string card_line(const CardResult& result) {
    std::string line = "card " + std::to_string(result.number) + ": " + outcome_words(result.outcome);
    if (reports_error_counter(result.outcome)) {
        if (result.error_counter.empty()) line += ", error counter unreadable (card taken out?)";
        else line += ", error counter " + result.error_counter;
    }
    if (result.outcome == cardtool::TickOutcome::LastAttemptKept)
        line += " (a wrong PSC would lock it; --last-attempt presents it anyway)";
    return line;
}

// For 3 cards, with 2 issued and 1 other outcome, the line reads "3 cards: 2 issued, 1 " followed
// by that outcome's words; with no outcomes it is just the count.
std::string summary_line(const IssueSummary& summary) {
    std::string line = std::to_string(summary.cards) + (summary.cards == 1 ? " card" : " cards");
    std::string parts;
    // Issued first, then the failures in the loop's order.
    const auto issued = summary.outcomes.find(cardtool::TickOutcome::Issued);
    // Issued is taken out first and skipped in the loop below, so it comes first whatever the
    // map's order.
    if (issued != summary.outcomes.end()) parts = std::to_string(issued->second) + " issued";
    for (const auto& [outcome, count] : summary.outcomes) {
        if (outcome == cardtool::TickOutcome::Issued) continue;
        parts += (parts.empty() ? "" : ", ") + std::to_string(count) + " " + outcome_words(outcome);
    }
    if (!parts.empty()) line += ": " + parts;
    if (summary.interrupted) line += " (stopped by a signal)";
    return line;
}

// Checks every number and the port before the secrets, then opens the log before the reader
// session, and only then builds the loop, so option mistakes fail before the reader is opened.
void issue(const Context& context, const IssueOptions& options) {
    IssueLimits limits;
    // The accepted ranges are --interval 1 to 60000 ms, --cards 0 to 1000000, and --seconds 0 to
    // 8640000 (100 days).
    limits.interval_ms = static_cast<int32_t>(number_option(options.interval, "--interval", 1, 60000));
    limits.cards = static_cast<int>(number_option(options.cards, "--cards", 0, 1000000));
    limits.seconds = static_cast<int>(number_option(options.seconds, "--seconds", 0, 100 * 86400));
    limits.last_attempt = options.last_attempt;
    const PortSpec port = context.port_spec();
    // Secrets first: a typing slip must never cost a card a PSC attempt.
    const Secret old_psc = require_secret(options.old_psc, psc_kind(kSle4442PscBytes));
    const Secret new_psc = require_secret(options.new_psc, new_psc_kind(kSle4442PscBytes), true);
    IssueLog record(options.log);
    ReaderSession session(port, context.baud_rate());

    // A single HeadlessHost, built from both PSCs, is passed for every collaborator the loop
    // takes.
    HeadlessHost host(old_psc, new_psc);
    cardtool::ProgramState state;
    cardtool::IssuingLoop loop(state, host, host, host, host, host);
    // The banner goes to standard error, and only when that is a terminal, so standard output
    // carries just the card and summary lines.
    if (::isatty(STDERR_FILENO) == 1)
        std::fprintf(stderr, "issuing on %s: put SLE4442 cards in one after the other; Ctrl-C stops. Recording in %s\n",
                     port.label().c_str(), record.path().c_str());

    IssueEvents events;
    events.card = [&record](const CardResult& result) {
        print_line(card_line(result));
        // Flushed after each card so every line appears as soon as its card is done, even when
        // standard output is a pipe.
        std::fflush(stdout);
        // Each CSV record holds a timestamp, the card number, the outcome words and the error
        // counter; no PSC is passed to it.
        record.record(utc_timestamp(), result.number, outcome_words(result.outcome), result.error_counter);
    };
    events.card_note = [](cardtool::TickOutcome outcome) {
        std::fprintf(stderr, "pexan: warning: %s\n", note_words(outcome).c_str());
    };
    // Reader silence is only a warning, and the run keeps going.
    events.reader_silent = [&port](int16_t code) {
        std::fprintf(stderr, "pexan: warning: the reader on %s does not answer: %s; still trying\n",
                     port.label().c_str(), describe(code, Doing::Reader).c_str());
    };
    // The summary's counts and interrupted flag come from run_issue and are printed as the final
    // line.
    const IssueSummary summary = run_issue(loop, host, state, limits, events);
    print_line(summary_line(summary));
}

}  // namespace

void add_issue_command(CLI::App& app, Context& context) {
    auto* command = app.add_subcommand("issue", "Give SLE4442 cards a new PSC, one card after the other");
    reader_command_help(
        command, "pexan --port usb issue --psc-file old.psc --new-psc-file new.psc --cards 100 --log batch7.csv",
        "The desktop tool's automatic loop: each card put into the reader is tested to be an SLE4442, its present\n"
        "PSC is presented once (never again while it stays in), the new PSC is written, the card is powered off\n"
        "and on, and the new PSC is presented. A card with one PSC attempt left is reported and left alone\n"
        "unless --last-attempt is given; a locked one is only reported. One line per card is printed, and\n"
        "appended to the --log file (time, card number, outcome, error counter; never a PSC). Ctrl-C ends the\n"
        "run after the card under way.");
    // The options are held in a shared_ptr so they outlive this function and the action lambda can
    // reach them after parsing.
    auto o = std::make_shared<IssueOptions>();
    add_secret_options(command, o->old_psc, "", "cards' present PSC", "PEXAN_PSC");
    add_secret_options(command, o->new_psc, "new-", "new PSC", "PEXAN_NEW_PSC");
    command->add_option("--interval", o->interval, "Milliseconds between looks at the slot")->capture_default_str()->type_name("MS");
    command->add_option("--cards", o->cards, "Stop after this many cards (0: no limit)")->capture_default_str()->type_name("N");
    command->add_option("--seconds", o->seconds, "Stop after this many seconds (0: no limit)")->capture_default_str()->type_name("N");
    command->add_option("--log", o->log, "Append one CSV line per card to this file")->capture_default_str()->type_name("FILE");
    command->add_flag("--last-attempt", o->last_attempt,
                      "Present the PSC to a card with a single attempt left too (a wrong PSC locks it)");
    // context is captured by reference and read only when the action runs, after all global
    // options are parsed.
    on_run(command, context, [&context, o] { issue(context, *o); });
}

}  // namespace pexan::cli
