#include "card_ledger.h"

#include <bit>

namespace pexan::reliability {

namespace {

// The SLE4442 image: 256 main bytes, 4 protection bytes, the counter, the PSC.
constexpr std::size_t kSle4442Image = 264;
constexpr std::size_t kCounterAt = 260;
constexpr std::size_t kPscAt = 261;

}  // namespace

const char* outcome_name(cardtool::TickOutcome outcome) {
    using T = cardtool::TickOutcome;
    switch (outcome) {
    case T::NoCard: return "no_card";
    case T::AlreadyDone: return "already_done";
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
    if (current_ && current_->number == number) return;
    gone();
    current_ = Record{};
    current_->number = number;
    current_->description = description;
    ++totals_.handed_in;
}

void CardLedger::tick(cardtool::TickOutcome outcome, bool reported, bool logged_success,
                      const std::vector<uint8_t>& image) {
    if (!current_ || outcome == cardtool::TickOutcome::NoCard) return;
    Record& r = *current_;
    r.seen = true;
    if (outcome != cardtool::TickOutcome::AlreadyDone) {
        ++r.handled;
        r.outcomes.push_back(outcome_name(outcome));
        ++totals_.outcomes[outcome_name(outcome)];
    }
    if (image.size() == kSle4442Image) {
        const int attempts = std::popcount(static_cast<unsigned>(image[kCounterAt]));
        if (r.fewest_attempts < 0 || attempts < r.fewest_attempts) r.fewest_attempts = attempts;
    }
    if (outcome == cardtool::TickOutcome::Issued) {
        const bool new_psc_on_card =
            image.size() == kSle4442Image && std::equal(new_psc_.begin(), new_psc_.end(), image.begin() + kPscAt);
        if (logged_success && new_psc_on_card) r.issued = true;
        else r.false_success = true;
    } else if (outcome != cardtool::TickOutcome::AlreadyDone && reported) {
        r.reported = true;
    }
}

void CardLedger::gone() {
    if (!current_) return;
    const Record r = *current_;
    current_.reset();
    auto problem = [&](const std::string& what) {
        std::string line = "card " + std::to_string(r.number) + " (" + r.description + "): " + what + "; ticks:";
        for (const auto& o : r.outcomes) line += " " + o;
        problems_.push_back(line);
    };
    if (!r.seen) {
        ++totals_.never_seen;
        return;
    }
    ++totals_.seen;
    if (r.handled > 1) {
        ++totals_.handled_again;
        problem("taken up " + std::to_string(r.handled) + " times in one insertion");
    }
    // Attempts the card came with: a fresh card of the feed has all three.
    const int initial = r.description.find("attempts=1") != std::string::npos ? 1
                        : r.description.find("locked") != std::string::npos  ? 0
                                                                             : 3;
    const int used = r.fewest_attempts < 0 ? 0 : initial - r.fewest_attempts;
    if (used == 1) ++totals_.one_attempt_used;
    if (used > 1) {
        ++totals_.attempts_overused;
        problem(std::to_string(used) + " PSC attempts used");
    }
    if (r.false_success) {
        ++totals_.false_success;
        problem("success logged without the new PSC on the card");
    }
    if (r.issued) {
        ++totals_.issued;
    } else if (r.reported) {
        ++totals_.reported;
    } else {
        ++totals_.lost;
        problem("neither issued nor reported");
    }
}

}  // namespace pexan::reliability
