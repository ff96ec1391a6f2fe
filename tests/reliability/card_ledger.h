// What happened to each card handed to the issuing loop, one record per
// insertion, kept only until the card leaves the slot: whether the loop saw
// it, how each tick on it ended, what it reported, the PSC and error
// counter the card held afterwards. Closing a record files it under a
// verdict; a card the loop saw that ends neither issued (new PSC on the card,
// success logged) nor reported is lost.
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
    uint64_t reported = 0;           // ended with a message box or the "not SLE4442" log line
    uint64_t never_seen = 0;         // left (or was swapped) before the loop looked
    uint64_t lost = 0;               // seen, then neither issued nor reported
    uint64_t false_success = 0;      // success logged, yet the card holds another PSC
    uint64_t attempts_overused = 0;  // more than one PSC attempt used in one insertion
    uint64_t one_attempt_used = 0;
    uint64_t handled_again = 0;      // taken up a second time in one insertion
    std::map<std::string, uint64_t> outcomes;  // every tick that worked on a card
};

class CardLedger {
public:
    CardLedger(std::vector<uint8_t> new_psc) : new_psc_(std::move(new_psc)) {}

    // A card is in the slot as insertion `number`, described as it went in.
    void present(uint64_t number, const std::string& description);
    // A tick ran on the card in the slot; `reported` when it showed a box or
    // logged that the card is no SLE4442, `logged_success` when it logged
    // the success line. `image` is the card's stored image afterwards (empty
    // once it has left).
    void tick(cardtool::TickOutcome outcome, bool reported, bool logged_success, const std::vector<uint8_t>& image);
    // The slot is empty (or holds another insertion): the record closes.
    void gone();

    const CardTotals& totals() const { return totals_; }
    // Insertions that went wrong, for the report.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct Record {
        uint64_t number = 0;
        std::string description;
        bool seen = false;
        bool issued = false;
        bool reported = false;
        bool false_success = false;
        int handled = 0;  // ticks that took the card up (anything but "already done")
        int fewest_attempts = -1;
        std::vector<std::string> outcomes;
    };

    std::vector<uint8_t> new_psc_;
    std::optional<Record> current_;
    CardTotals totals_;
    std::vector<std::string> problems_;
};

const char* outcome_name(cardtool::TickOutcome outcome);

}  // namespace pexan::reliability
