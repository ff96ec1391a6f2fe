/*
 * Classifies the issuing loop's tick outcomes for the issue command and turns them into text.
 * ends_a_card defers to is_setup_problem, so the PSC-format outcomes never count as a finished
 * card. reports_error_counter names the outcomes whose failure carries a counter. outcome_words
 * gives fixed wording that contains no commas and can go into the CSV unquoted.
 */
#include "issue_outcome.h"

namespace pexan::cli {

using cardtool::TickOutcome;

bool ends_a_card(TickOutcome outcome) {
    switch (outcome) {
    case TickOutcome::NoCard:
    case TickOutcome::AlreadyDone:
    case TickOutcome::SameCard:
    case TickOutcome::CardUnconfirmed:
    case TickOutcome::CardUnclear:
    case TickOutcome::CardUnread:
        // These six come from ticks that only looked at the slot or could not settle the card, so
        // no card is finished yet.
        return false;
    default:
        // Every other outcome ends the card, whether Issued, a refusal or a power failure, unless
        // it is a PSC-format problem; for example, OldPscLength reaches this line and yields
        // false.
        return !is_setup_problem(outcome);
    }
}

bool is_setup_problem(TickOutcome outcome) {
    switch (outcome) {
    case TickOutcome::OldPscLength:
    case TickOutcome::NewPscLength:
    case TickOutcome::OldPscNotHex:
    case TickOutcome::NewPscNotHex:
        return true;
    default:
        return false;
    }
}

// Five outcomes, each a refusal, a kept last attempt or a locked card; any other outcome returns
// false.
bool reports_error_counter(TickOutcome outcome) {
    return outcome == TickOutcome::OldPscRefused || outcome == TickOutcome::ChangeRefused ||
           outcome == TickOutcome::NewPscRefused || outcome == TickOutcome::LastAttemptKept ||
           outcome == TickOutcome::CardLocked;
}

std::string outcome_words(TickOutcome outcome) {
    switch (outcome) {
    case TickOutcome::NoCard: return "no card";
    case TickOutcome::AlreadyDone: return "card already handled";
    case TickOutcome::SameCard: return "the card issued before";
    // CardUnconfirmed and CardUnread print the same words, so the two cannot be told apart in the
    // output or the record.
    case TickOutcome::CardUnconfirmed: return "card not readable yet";
    case TickOutcome::CardUnclear: return "cannot tell whether the card was changed";
    case TickOutcome::CardUnread: return "card not readable yet";
    case TickOutcome::LastAttemptKept: return "last attempt kept";
    case TickOutcome::CardLocked: return "card locked";
    case TickOutcome::NotSle4442: return "not an SLE4442 card";
    case TickOutcome::OldPscLength: return "old PSC not 6 digits";
    case TickOutcome::NewPscLength: return "new PSC not 6 digits";
    case TickOutcome::OldPscNotHex: return "old PSC not hex";
    case TickOutcome::NewPscNotHex: return "new PSC not hex";
    case TickOutcome::OldPscRefused: return "old PSC refused";
    case TickOutcome::ChangeRefused: return "PSC change refused";
    case TickOutcome::PowerOffFailed: return "power-off failed";
    case TickOutcome::PowerOnFailed: return "power-on failed";
    case TickOutcome::NewPscRefused: return "new PSC refused after the power cycle";
    case TickOutcome::Issued: return "issued";
    }
    // Reached only for a value outside the listed enumerators, since the switch has no default.
    return "unknown outcome";
}

}  // namespace pexan::cli
