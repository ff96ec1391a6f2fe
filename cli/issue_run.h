// Runs the issuing loop without a window: the timer's ticks come from a
// plain wait, and the run ends after a number of cards, after a time, or at
// SIGINT or SIGTERM (the tick under way is finished first).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "issue_host.h"
#include "issuing_loop.h"
#include "program_state.h"

namespace pexan::cli {

struct IssueLimits {
    int cards = 0;       // stop after this many cards; 0: no limit
    int seconds = 0;     // stop after this long; 0: no limit
    int32_t interval_ms = 700;
    bool last_attempt = false;  // present the PSC to a card with one attempt left
};

struct CardResult {
    int number = 0;  // 1 for the run's first card
    cardtool::TickOutcome outcome{};
    std::string error_counter;  // "" when the loop did not read it or could not
};

struct IssueSummary {
    int cards = 0;
    std::map<cardtool::TickOutcome, int> outcomes;
    bool interrupted = false;
};

struct IssueEvents {
    std::function<void(const CardResult&)> card;
    // The reader has not answered the status request several ticks in a
    // row (code of the last failure); called once per silent spell.
    std::function<void(int16_t)> reader_silent;
    // The loop logged that it cannot go on with the card in the slot yet, or
    // cannot tell it from the card before (once each time).
    std::function<void(cardtool::TickOutcome)> card_note;
};

// Throws Failure when a tick reports that the PSC texts are unusable.
IssueSummary run_issue(cardtool::IssuingLoop& loop, HeadlessHost& host, const cardtool::ProgramState& state,
                       const IssueLimits& limits, const IssueEvents& events);

}  // namespace pexan::cli
