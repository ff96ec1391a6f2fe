// A stack of cards handed in one after another, as an operator would: the
// card in the slot is taken out once the host has finished with it (it has
// sent card commands and then only polled the slot twice), and the next one
// goes in after the host has seen the empty slot, that is, after an answer
// saying so went out unspoiled.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace pexan::sim {

class CardFeed {
public:
    enum class Action { None, Remove, Insert };

    void add(const std::string& description) { queue_.push_back(description); }
    void set_endless(const std::string& description) { endless_ = description; }
    bool active() const { return !queue_.empty() || endless_.has_value(); }
    bool has_next() const { return active(); }
    std::string take_next();

    // Called after each answered request; `intact` when its answer goes out
    // unspoiled by a fault.
    Action observe(uint8_t command, bool card_present, bool intact);

    // A card just went in.
    void inserted();

    uint64_t handed_in() const { return handed_in_; }

private:
    std::deque<std::string> queue_;
    std::optional<std::string> endless_;
    bool touched_ = false;
    int idle_polls_ = 0;
    uint64_t handed_in_ = 0;
};

}  // namespace pexan::sim
