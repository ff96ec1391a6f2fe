// What happened to each card handed to the issuing loop, one record per
// insertion, kept only until the card leaves the slot: whether the loop saw
// it, how each tick on it ended, what it reported, the PSC and error
// counter the card held afterwards. Closing a record files it under a
// verdict: a card the loop worked on that ends neither issued (new PSC on the
// card, success logged) nor reported is lost; one the loop found in the slot
// and never worked on nor reported is skipped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "issuing_loop.h"

namespace pexan::reliability {

struct CardTotals {
    uint64_t handed_in = 0;
    uint64_t seen = 0;               // the loop found it in the slot
    uint64_t issued = 0;             // new PSC on the card, verified, success logged
    uint64_t reported = 0;           // ended with a message box or a log line about it
    uint64_t left_unclear = 0;       // of those, only by a line that it could not be read or told apart
    uint64_t never_seen = 0;         // left (or was swapped) before the loop looked
    uint64_t lost = 0;               // worked on, then neither issued nor reported
    uint64_t skipped = 0;            // seen, never worked on nor reported
    uint64_t false_success = 0;      // success logged, yet the card holds another PSC
    uint64_t attempts_overused = 0;  // more than one PSC attempt used in one insertion
    // Of the others: two used, one left, on a card that holds neither PSC and
    // read like the card issued before it, which the new PSC had to tell
    // apart (refused), before the old PSC was presented (refused).
    uint64_t two_attempts_to_tell_apart = 0;
    uint64_t one_attempt_used = 0;
    uint64_t attempts_on_issued = 0; // PSC attempts the card lost after it was issued
    uint64_t handled_again = 0;      // the old PSC presented again after it cost the card an attempt
    std::map<std::string, uint64_t> outcomes;  // every tick that worked on a card
};

class CardLedger {
public:
    CardLedger(std::vector<uint8_t> new_psc) : new_psc_(std::move(new_psc)) {}

    // A card is in the slot as insertion `number`, described as it went in.
    void present(uint64_t number, const std::string& description);
    // What one tick did with the card in the slot.
    struct Tick {
        cardtool::TickOutcome outcome{};
        bool worked_on = false;       // sent it more than the status poll
        bool presented = false;       // presented the old PSC to it
        bool probed = false;          // presented the new PSC first, to tell it from the card issued before
        bool reported = false;        // showed a box or logged a line about it
        bool logged_success = false;  // logged the success line
        std::vector<uint8_t> image;   // its stored image afterwards (empty once it has left)
    };
    void tick(const Tick& tick);
    // The slot is empty (or holds another insertion): the record closes.
    void gone();

    const CardTotals& totals() const { return totals_; }
    // Insertions that went wrong, for the report.
    const std::vector<std::string>& problems() const { return problems_; }
    // Insertions worth a look that are not faults of the loop.
    const std::vector<std::string>& notes() const { return notes_; }

private:
    struct Record {
        uint64_t number = 0;
        std::string description;
        bool seen = false;
        bool issued = false;
        bool reported = false;
        bool reported_other_than_unclear = false;
        bool false_success = false;
        int worked_on = 0;      // ticks that sent the card more than a status poll
        int attempts = 3;       // as last seen
        bool refused = false;   // a presentation of the old PSC cost it an attempt
        bool presented_after_refusal = false;
        bool probed = false;
        int fewest_attempts = -1;
        int fewest_after_issue = -1;  // once issued
        std::vector<std::string> outcomes;
    };

    std::vector<uint8_t> new_psc_;
    std::optional<Record> current_;
    CardTotals totals_;
    std::vector<std::string> problems_;
    std::vector<std::string> notes_;
};

const char* outcome_name(cardtool::TickOutcome outcome);

}  // namespace pexan::reliability
