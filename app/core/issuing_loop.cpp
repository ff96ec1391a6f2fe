#include "issuing_loop.h"

#include <cstring>

#include "pexan.h"
#include "psc.h"
#include "texts.h"

namespace cardtool {

namespace {

constexpr int32_t kNoCardPauseMs = 1000;
constexpr int32_t kAfterFailurePauseMs = 500;
constexpr int32_t kPowerCyclePauseMs = 100;
constexpr int32_t kAfterSuccessPauseMs = 500;
constexpr std::size_t kPscLength = 6;

}  // namespace

IssuingLoop::IssuingLoop(ProgramState& state, Messages& messages, Log& log, Timer& timer, Pause& pause,
                         const PscInputs& inputs)
    : state_(state), messages_(messages), log_(log), timer_(timer), pause_(pause), inputs_(inputs) {}

void IssuingLoop::start(int32_t interval_ms) {
    state_.CardDone = 0;
    timer_.set_interval(interval_ms);
    timer_.set_enabled(true);
}

void IssuingLoop::stop() {
    timer_.set_enabled(false);
    messages_.plain_message(text::kLoopStopped);
}

TickOutcome IssuingLoop::report_text(const char* text, TickOutcome outcome) {
    // Nothing went to the card with this text; CardDone stays 0 so that the
    // card is tried again once the operator has corrected it.
    timer_.set_enabled(false);
    messages_.information_box(text);
    timer_.set_enabled(true);
    return outcome;
}

TickOutcome IssuingLoop::fail_with_count(const char* prefix, bool pause_after, TickOutcome outcome) {
    timer_.set_enabled(false);
    messages_.plain_message(prefix + ErrorCounterText(state_.ReaderAddress));
    if (pause_after) pause_.pause_ms(kAfterFailurePauseMs);
    timer_.set_enabled(true);
    state_.CardDone = 1;
    return outcome;
}

TickOutcome IssuingLoop::fail_power(const char* text, TickOutcome outcome) {
    timer_.set_enabled(false);
    messages_.plain_message(text);
    pause_.pause_ms(kAfterFailurePauseMs);
    timer_.set_enabled(true);
    state_.CardDone = 1;
    return outcome;
}

TickOutcome IssuingLoop::tick() {
    const uint8_t address = state_.ReaderAddress;

    int16_t present = 0;
    state_.LastStatus = get_status(address, &present);
    std::memcpy(state_.CardStatus.data(), &present, sizeof present);
    if (state_.CardStatus[0] == 0) {
        // Only a status the reader answered says the slot is empty. A lost
        // answer says nothing: taking it for an empty slot would present the
        // old PSC again to a card already handled and use up its attempts.
        if (state_.LastStatus == 0) state_.CardDone = 0;
        log_.append_log(text::kInsertCard);
        pause_.pause_ms(kNoCardPauseMs);
        return TickOutcome::NoCard;
    }
    if (state_.CardDone == 1) return TickOutcome::AlreadyDone;

    if (!inputs_.skip_card_test()) {
        state_.LastStatus = check_42(address);
        if (state_.LastStatus != 0) {
            timer_.set_enabled(false);
            log_.append_log(text::kNotSle4442);
            state_.CardDone = 1;
            pause_.pause_ms(kAfterFailurePauseMs);
            timer_.set_enabled(true);
            return TickOutcome::NotSle4442;
        }
    }

    // Lengths are checked before anything is presented, so that a typing
    // slip never costs the card a PSC attempt.
    if (inputs_.old_psc_text().size() != kPscLength) return report_text(text::kOldPscLength, TickOutcome::OldPscLength);
    if (inputs_.new_psc_text().size() != kPscLength) return report_text(text::kNewPscLength, TickOutcome::NewPscLength);

    if (!convert_psc(state_, inputs_.old_psc_text())) return report_text(text::kOldPscNotHex, TickOutcome::OldPscNotHex);
    state_.LastStatus = comp_key(address, 3, state_.PscBytes.data());
    // A refused PSC marks the card done: it is presented once per insertion,
    // so the loop never uses up the card's attempts by itself.
    if (state_.LastStatus != 0) return fail_with_count(text::kVerifyFailedPrefix, true, TickOutcome::OldPscRefused);

    if (!convert_psc(state_, inputs_.new_psc_text())) return report_text(text::kNewPscNotHex, TickOutcome::NewPscNotHex);
    state_.LastStatus = modify_key(address, 3, state_.PscBytes.data());
    if (state_.LastStatus != 0) return fail_with_count(text::kChangeFailedPrefix, false, TickOutcome::ChangeRefused);

    state_.LastStatus = power_off(address);
    if (state_.LastStatus != 0) state_.LastStatus = power_off(address);
    if (state_.LastStatus != 0) return fail_power(text::kPowerOffFailed, TickOutcome::PowerOffFailed);
    pause_.pause_ms(kPowerCyclePauseMs);
    state_.LastStatus = power_on(address);
    if (state_.LastStatus != 0) state_.LastStatus = power_on(address);
    if (state_.LastStatus != 0) return fail_power(text::kPowerOnFailed, TickOutcome::PowerOnFailed);

    // After the power cycle only the PSC stored on the card opens it.
    if (!convert_psc(state_, inputs_.new_psc_text())) return report_text(text::kNewPscNotHex, TickOutcome::NewPscNotHex);
    state_.LastStatus = comp_key(address, 3, state_.PscBytes.data());
    timer_.set_enabled(false);
    TickOutcome outcome = TickOutcome::Issued;
    if (state_.LastStatus != 0) {
        messages_.plain_message(text::kVerifyFailedPrefix + ErrorCounterText(address));
        pause_.pause_ms(kAfterFailurePauseMs);
        outcome = TickOutcome::NewPscRefused;
    } else {
        pause_.pause_ms(kAfterSuccessPauseMs);
        log_.append_log(text::kChanged);
    }
    timer_.set_enabled(true);
    state_.CardDone = 1;
    return outcome;
}

}  // namespace cardtool
