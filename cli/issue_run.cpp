/*
 * Drives the issuing loop from a plain wait instead of a window timer. For the length of a run,
 * StopSignals routes SIGINT and SIGTERM to the g_stop flag. wait_for_tick sleeps in short steps
 * while watching that flag and the deadline. run_issue ticks the loop, reads what the loop left in
 * the HeadlessHost, reports through IssueEvents and tallies an IssueSummary. Both of the
 * function's own exits, the throw and the normal return, call loop.stop first.
 */
#include "issue_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>

#include "failures.h"
#include "issue_outcome.h"

namespace pexan::cli {

namespace {

// The number of NoCard ticks with a failed reader status needed before reader_silent fires; with a
// 700 ms interval, that is about two seconds.
constexpr int kSilentTicksBeforeWarning = 3;

// Written only by the signal handler and the StopSignals constructor; volatile sig_atomic_t lets
// the handler set it and the wait loop see it.
volatile std::sig_atomic_t g_stop = 0;

void request_stop(int) { g_stop = 1; }

// Installs the stop handlers for the run and puts the old ones back.
class StopSignals {
public:
    StopSignals() {
        // Cleared so that a stop from an earlier run in the same process does not end this run at
        // once.
        g_stop = 0;
        struct sigaction action {};
        action.sa_handler = request_stop;
        // The reader calls under way carry on; the wait between ticks looks
        // at the flag at least every 50 ms.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &old_int_);
        ::sigaction(SIGTERM, &action, &old_term_);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &old_int_, nullptr);
        ::sigaction(SIGTERM, &old_term_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

using Clock = std::chrono::steady_clock;

// Waits one timer interval; false when the run should end instead.
bool wait_for_tick(int32_t interval_ms, Clock::time_point deadline) {
    // due is counted from this call, so time spent inside the previous tick is added on top of the
    // interval rather than taken from it.
    const auto due = Clock::now() + std::chrono::milliseconds(interval_ms);
    for (;;) {
        if (g_stop) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        if (now >= due) return true;
        // Sleeps at most 50 ms at a time and never past the tick or the deadline; for example, 120
        // ms left gives steps of 50, 50 and 20.
        const auto step = std::min({due - now, deadline - now, Clock::duration(std::chrono::milliseconds(50))});
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ::nanosleep(&wait, nullptr);
    }
}

}  // namespace

IssueSummary run_issue(cardtool::IssuingLoop& loop, HeadlessHost& host, const cardtool::ProgramState& state,
                       const IssueLimits& limits, const IssueEvents& events) {
    StopSignals signals;
    const auto deadline =
        limits.seconds > 0 ? Clock::now() + std::chrono::seconds(limits.seconds) : Clock::time_point::max();
    IssueSummary summary;
    int silent_ticks = 0;
    // The loop is configured before it starts. From then on, the host's timer fields set both the
    // pacing and whether the run goes on.
    loop.allow_last_attempt(limits.last_attempt);
    loop.start(limits.interval_ms);
    while (host.enabled() && wait_for_tick(host.interval(), deadline)) {
        const cardtool::TickOutcome outcome = loop.tick();
        // Taken on every tick, even when no note is sent, so a line logged on an earlier tick
        // cannot trigger a note for a later one.
        const bool logged = host.take_logged();
        if (logged && events.card_note &&
            (outcome == cardtool::TickOutcome::CardUnclear || outcome == cardtool::TickOutcome::CardUnconfirmed ||
             outcome == cardtool::TickOutcome::CardUnread))
            events.card_note(outcome);
        // The loop is stopped before throwing because the throw skips the stop at the end of the
        // function.
        if (is_setup_problem(outcome)) {
            loop.stop();
            throw Failure("the issuing loop refused the PSC text (" + outcome_words(outcome) + ")");
        }
        if (outcome == cardtool::TickOutcome::NoCard && state.LastStatus != 0) {
            // Fires only when the count equals the threshold, so a silent spell warns once: the
            // 3rd silent tick warns, and the 4th and later do not until another outcome resets the
            // count.
            if (++silent_ticks == kSilentTicksBeforeWarning && events.reader_silent) events.reader_silent(state.LastStatus);
        } else {
            silent_ticks = 0;
        }
        if (ends_a_card(outcome)) {
            CardResult result;
            // Card numbers start at 1 and count only the ticks that end a card.
            result.number = ++summary.cards;
            result.outcome = outcome;
            // Taking the counter also clears the stored message, so it cannot leak into the next
            // card's result.
            result.error_counter = host.take_error_counter();
            ++summary.outcomes[outcome];
            if (events.card) events.card(result);
            // The limit is checked after the card is reported, so the last card is counted and
            // announced before the run ends.
            if (limits.cards > 0 && summary.cards >= limits.cards) break;
        }
    }
    // Set whenever a signal arrived, whether it ended the wait or came after the card limit was
    // already reached.
    summary.interrupted = g_stop != 0;
    loop.stop();
    return summary;
}

}  // namespace pexan::cli
