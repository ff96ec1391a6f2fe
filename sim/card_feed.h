// A stack of cards handed in one after another, as an operator would: the
// card in the slot is taken out once the host has finished with it (it has
// sent card commands and then only polled the slot twice), and the next one
// goes in once the slot is empty and the host has polled it, whether that
// answer reached the host or not: the operator cannot see it. An operator
// who gets no reaction to a card takes it out after a while; one who swaps
// cards quickly may replace a finished card while a status answer is being
// lost (swap during faults): at one such loss in two; at the other the card
// stays in a little longer (its two polls start again), so that the host
// finds the card it finished with after the loss, as after the reader was
// unplugged and plugged back in.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace pexan::sim {

class CardFeed {
public:
    enum class Action { None, Remove, Insert, Swap };

    void add(const std::string& description) { queue_.push_back(description); }
    void set_endless(const std::string& description) { endless_ = description; }
    void set_swap_during_faults(bool on) { swap_during_faults_ = on; }
    bool active() const { return !queue_.empty() || endless_.has_value(); }
    bool has_next() const { return active(); }
    std::string take_next();

    // Called after each answered request; `answered` when its answer reaches
    // the host as a frame (not lost to a fault).
    Action observe(uint8_t command, bool card_present, bool answered);

    // A card just went in.
    void inserted();

    uint64_t handed_in() const { return handed_in_; }

private:
    std::deque<std::string> queue_;
    std::optional<std::string> endless_;
    bool swap_during_faults_ = false;
    bool swap_on_next_loss_ = true;
    bool touched_ = false;
    int idle_polls_ = 0;
    uint64_t handed_in_ = 0;
};

}  // namespace pexan::sim
