/*
 * Decides, after each answered request, whether the simulated operator removes, inserts or swaps a
 * card, by counting status polls since the host last sent a card command. take_next draws queued
 * descriptions first and then repeats the endless one.
 */
#include "card_feed.h"

namespace pexan::sim {

namespace {
constexpr uint8_t kStatusRequest = 0x74;
constexpr int kPollsBeforeTakingOut = 2;
// About seven seconds of polls at the desktop tool's interval.
constexpr int kPollsBeforeGivingUp = 10;
}  // namespace

std::string CardFeed::take_next() {
    if (!queue_.empty()) {
        std::string next = queue_.front();
        queue_.pop_front();
        return next;
    }
    return endless_.value_or(std::string());
}

void CardFeed::inserted() {
    touched_ = false;
    idle_polls_ = 0;
    ++handed_in_;
}

CardFeed::Action CardFeed::observe(uint8_t command, bool card_present, bool answered) {
    if (!card_present) return command == kStatusRequest && has_next() ? Action::Insert : Action::None;
    if (command != kStatusRequest) {
        touched_ = true;
        idle_polls_ = 0;
        return Action::None;
    }
    if (touched_ && !answered && swap_during_faults_ && has_next()) {
        // The flag starts true, so the first lost status answer swaps, the second only restarts
        // the poll count, the third swaps again, and so on.
        swap_on_next_loss_ = !swap_on_next_loss_;
        if (!swap_on_next_loss_) return Action::Swap;
        idle_polls_ = 0;
        return Action::None;
    }
    ++idle_polls_;
    // After card commands, two plain polls take the card out; a card never used goes after ten.
    if (touched_ && idle_polls_ >= kPollsBeforeTakingOut) return Action::Remove;
    if (!touched_ && idle_polls_ >= kPollsBeforeGivingUp) return Action::Remove;
    return Action::None;
}

}  // namespace pexan::sim
