/*
 * Tracks the card in the slot, one record at a time, and files a verdict when it leaves. present
 * opens a record and closes any other one through gone. tick folds one loop tick into the open
 * record, reading the error counter and the PSC from a full 264-byte image. gone turns the record
 * into totals, problems and notes. Ticks that come with no open record are dropped, so each
 * insertion needs a present before its ticks.
 */
#include "card_ledger.h"

#include <bit>

namespace pexan::reliability {

namespace {

// The SLE4442 image: 256 main bytes, 4 protection bytes, the counter, the PSC.
constexpr std::size_t kSle4442Image = 264;
constexpr std::size_t kCounterAt = 260;
// The image is 264 bytes, so the three PSC bytes run from 261 to 263.
constexpr std::size_t kPscAt = 261;

// Attempts the card came with: a fresh card of the feed has all three.
int initial_attempts(const std::string& description) {
    // "attempts=1" is checked first, so a description holding both markers counts as one attempt.
    if (description.find("attempts=1") != std::string::npos) return 1;
    if (description.find("locked") != std::string::npos) return 0;
    return 3;
}

}  // namespace

const char* outcome_name(cardtool::TickOutcome outcome) {
    using T = cardtool::TickOutcome;
    // Every enumerator has a case; "?" is returned only for a value outside them.
    switch (outcome) {
    case T::NoCard: return "no_card";
    case T::AlreadyDone: return "already_done";
    case T::SameCard: return "same_card";
    case T::CardUnconfirmed: return "card_unconfirmed";
    case T::CardUnclear: return "card_unclear";
    case T::CardUnread: return "card_unread";
    case T::LastAttemptKept: return "last_attempt_kept";
    case T::CardLocked: return "card_locked";
    case T::NotSle4442: return "not_sle4442";
    case T::OldPscLength: return "old_psc_length";
    case T::NewPscLength: return "new_psc_length";
    case T::OldPscNotHex: return "old_psc_not_hex";
    case T::NewPscNotHex: return "new_psc_not_hex";
    case T::OldPscRefused: return "old_psc_refused";
    case T::ChangeRefused: return "change_refused";
    case T::PowerOffFailed: return "power_off_failed";
    case T::PowerOnFailed: return "power_on_failed";
    case T::NewPscRefused: return "new_psc_refused";
    case T::Issued: return "issued";
    }
    return "?";
}

void CardLedger::present(uint64_t number, const std::string& description) {
    // Presenting the same insertion again keeps its record. A new number closes the old record
    // first.
    if (current_ && current_->number == number) return;
    gone();
    current_ = Record{};
    current_->number = number;
    current_->description = description;
    current_->attempts = initial_attempts(description);
    ++totals_.handed_in;
}

void CardLedger::tick(const Tick& t) {
    // A NoCard tick leaves no trace, so it never marks the card as seen.
    if (!current_ || t.outcome == cardtool::TickOutcome::NoCard) return;
    Record& r = *current_;
    r.seen = true;
    if (t.worked_on) {
        ++r.worked_on;
        r.outcomes.push_back(outcome_name(t.outcome));
        ++totals_.outcomes[outcome_name(t.outcome)];
    }
    // This check comes before refused is updated for this tick. The presentation that costs an
    // attempt therefore does not count against itself; only later ones do.
    if (t.presented && r.refused) r.presented_after_refusal = true;
    r.probed = r.probed || t.probed;
    if (t.image.size() == kSle4442Image) {
        // Each set counter bit is one attempt left: 0x07 gives 3 and 0x03 gives 2.
        const int attempts = std::popcount(static_cast<unsigned>(t.image[kCounterAt]));
        if (t.presented && attempts < r.attempts) r.refused = true;
        r.attempts = attempts;
        if (r.fewest_attempts < 0 || attempts < r.fewest_attempts) r.fewest_attempts = attempts;
        // issued can only have been set by an earlier tick, because it is set further down. The
        // issuing tick's own image is therefore not counted here.
        if (r.issued && (r.fewest_after_issue < 0 || attempts < r.fewest_after_issue)) r.fewest_after_issue = attempts;
    }
    if (t.outcome == cardtool::TickOutcome::Issued) {
        // A short or empty image never counts as holding the new PSC.
        const bool new_psc_on_card =
            t.image.size() == kSle4442Image && std::equal(new_psc_.begin(), new_psc_.end(), t.image.begin() + kPscAt);
        // Success needs both the log line and the new PSC on the card; anything less is a false
        // success.
        if (t.logged_success && new_psc_on_card) r.issued = true;
        else r.false_success = true;
    } else if (t.worked_on && t.reported) {
        r.reported = true;
        using T = cardtool::TickOutcome;
        // Reports saying only that the card was unconfirmed, unclear or unread leave the card
        // among the left_unclear ones.
        if (t.outcome != T::CardUnclear && t.outcome != T::CardUnconfirmed && t.outcome != T::CardUnread)
            r.reported_other_than_unclear = true;
    }
}

void CardLedger::gone() {
    if (!current_) return;
    // The record is copied and cleared before any verdict, so each record closes exactly once.
    const Record r = *current_;
    current_.reset();
    auto line = [&](const std::string& what) {
        std::string text = "card " + std::to_string(r.number) + " (" + r.description + "): " + what + "; ticks:";
        for (const auto& o : r.outcomes) text += " " + o;
        return text;
    };
    auto problem = [&](const std::string& what) { problems_.push_back(line(what)); };
    // A card the loop never saw gets no verdict, problem or note.
    if (!r.seen) {
        ++totals_.never_seen;
        return;
    }
    ++totals_.seen;
    if (r.presented_after_refusal) {
        ++totals_.handled_again;
        problem("old PSC presented again after it was refused");
    }
    const int initial = initial_attempts(r.description);
    // Used attempts come from the lowest count seen: a fresh card seen at 1 used 2. A card seen
    // with no full image used 0.
    const int used = r.fewest_attempts < 0 ? 0 : initial - r.fewest_attempts;
    if (used == 1) ++totals_.one_attempt_used;
    // Two attempts used on a three-attempt card that was probed and not issued becomes a note. Any
    // other use of more than one attempt is a problem.
    if (used == 2 && initial == 3 && r.probed && !r.issued) {
        ++totals_.two_attempts_to_tell_apart;
        notes_.push_back(line("two attempts used: refused the new PSC that tells it from the card issued before, then "
                              "the old"));
    } else if (used > 1) {
        ++totals_.attempts_overused;
        problem(std::to_string(used) + " PSC attempts used");
    }
    // A lowest count of 2 after issue adds 1 attempt to the total.
    if (r.issued && r.fewest_after_issue >= 0 && r.fewest_after_issue < 3) {
        totals_.attempts_on_issued += static_cast<uint64_t>(3 - r.fewest_after_issue);
        problem(std::to_string(3 - r.fewest_after_issue) + " PSC attempts used after it was issued");
    }
    if (r.false_success) {
        ++totals_.false_success;
        problem("success logged without the new PSC on the card");
    }
    // Each seen card gets exactly one verdict, in this order of precedence: issued, then reported,
    // then lost, then skipped.
    if (r.issued) {
        ++totals_.issued;
    } else if (r.reported) {
        ++totals_.reported;
        if (!r.reported_other_than_unclear) {
            ++totals_.left_unclear;
            notes_.push_back(line("reported only by a log line that it could not be read or told apart from the card "
                                  "before"));
        }
    } else if (r.worked_on > 0) {
        ++totals_.lost;
        problem("worked on, then neither issued nor reported");
    } else {
        ++totals_.skipped;
        problem("in the slot while the loop ran, never worked on nor reported");
    }
}

}  // namespace pexan::reliability
