// The issuing loop's tick outcomes in the words `issue` prints and records.
#pragma once

#include <string>

#include "issuing_loop.h"

namespace pexan::cli {

// True when the tick finished with a card (successfully or not), false for
// the ticks that only looked at the slot.
bool ends_a_card(cardtool::TickOutcome outcome);

// True for the outcomes that mean the PSC texts themselves are unusable;
// `issue` checks them before it starts, so these stop the run.
bool is_setup_problem(cardtool::TickOutcome outcome);

// "issued", "old PSC refused", ... (no commas: they go into the CSV as is).
std::string outcome_words(cardtool::TickOutcome outcome);

// True for the outcomes after which the loop read the card's PSC error
// counter.
bool reports_error_counter(cardtool::TickOutcome outcome);

}  // namespace pexan::cli
