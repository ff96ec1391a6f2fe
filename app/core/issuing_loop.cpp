#include "issuing_loop.h"

#include <cstring>
#include <string>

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
constexpr int16_t kFullCounter = 3;

// Whether the card reads back a PSC, that is, has accepted one since it was
// powered up; nullopt when the read fails. The result goes with a failure
// report and, like the counter read there, is not kept in LastStatus.
std::optional<bool> psc_reads_back(uint8_t address) {
    PscBytes psc{};
    if (read_key(address, 3, psc.data()) != 0) return std::nullopt;
    return psc != PscBytes{};
}

// A card left with a full counter after a PSC was presented or written, and
// maybe powered down since: accepted, not accepted, or either.
void full_counter_states(FinishedCard& card, std::optional<bool> accepted) {
    if (!accepted || *accepted) card.may_be({kFullCounter, true, true});
    if (!accepted || !*accepted) card.may_be({kFullCounter, false, true});
}

}  // namespace

IssuingLoop::IssuingLoop(ProgramState& state, Messages& messages, Log& log, Timer& timer, Pause& pause,
                         const PscInputs& inputs)
    : state_(state), messages_(messages), log_(log), timer_(timer), pause_(pause), inputs_(inputs) {}

void IssuingLoop::start(int32_t interval_ms) {
    state_.CardDone = 0;
    forget_slot();
    timer_.set_interval(interval_ms);
    timer_.set_enabled(true);
}

void IssuingLoop::stop() {
    timer_.set_enabled(false);
    messages_.plain_message(text::kLoopStopped);
}

void IssuingLoop::reader_reconnected() {
    if (state_.CardDone == 1) slot_unseen_ = true;
}

void IssuingLoop::forget_slot() {
    finished_ = FinishedCard();
    slot_unseen_ = false;
    told_unconfirmed_ = false;
    told_unread_ = false;
}

void IssuingLoop::finished(const FinishedCard& card) {
    finished_ = card;
    slot_unseen_ = false;
    told_unconfirmed_ = false;
    told_unread_ = false;
}

TickOutcome IssuingLoop::report_text(const char* text, TickOutcome outcome) {
    // Nothing went to the card with this text; CardDone stays 0 so that the
    // card is tried again once the operator has corrected it.
    timer_.set_enabled(false);
    messages_.information_box(text);
    timer_.set_enabled(true);
    return outcome;
}

TickOutcome IssuingLoop::fail_with_count(const char* prefix, std::optional<int16_t> attempts, bool pause_after,
                                         TickOutcome outcome) {
    timer_.set_enabled(false);
    messages_.plain_message(prefix + counter_text(attempts));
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

TickOutcome IssuingLoop::not_sle4442() {
    timer_.set_enabled(false);
    log_.append_log(text::kNotSle4442);
    state_.CardDone = 1;
    finished(FinishedCard());
    pause_.pause_ms(kAfterFailurePauseMs);
    timer_.set_enabled(true);
    return TickOutcome::NotSle4442;
}

TickOutcome IssuingLoop::keep_card(const CardReading& reading) {
    // Presenting a wrong PSC now would lock the card: the operator decides.
    FinishedCard card(reading.data);
    card.may_be({reading.attempts, false, false});
    timer_.set_enabled(false);
    std::string message = text::kVerifyFailedPrefix + counter_text(reading.attempts);
    if (reading.attempts == 1) message += text::kLastAttemptKept;
    messages_.plain_message(message);
    pause_.pause_ms(kAfterFailurePauseMs);
    timer_.set_enabled(true);
    state_.CardDone = 1;
    finished(card);
    return reading.attempts == 1 ? TickOutcome::LastAttemptKept : TickOutcome::CardLocked;
}

bool IssuingLoop::read_card(uint8_t address, CardReading& reading, bool with_psc) {
    if (with_psc) {
        state_.LastStatus = read_key(address, 3, reading.psc.data());
        if (state_.LastStatus != 0) return false;
    }
    state_.LastStatus = read_counter(address, &reading.attempts);
    if (state_.LastStatus != 0) return false;
    state_.LastStatus = read_42(address, 0, static_cast<int16_t>(kIdentityBytes), reading.data.data());
    return state_.LastStatus == 0;
}

TickOutcome IssuingLoop::unconfirmed() {
    slot_unseen_ = true;
    if (!told_unconfirmed_) log_.append_log(text::kCardUnconfirmed);
    told_unconfirmed_ = true;
    return TickOutcome::CardUnconfirmed;
}

std::optional<TickOutcome> IssuingLoop::probe(uint8_t address, CardReading& card,
                                              std::optional<CardReading>& reading) {
    PscBytes psc = finished_.probe_psc();
    state_.LastStatus = comp_key(address, 3, psc.data());
    if (state_.LastStatus == 0) return TickOutcome::SameCard;
    // Refused, or accepted with the answer lost: the card tells which.
    PscBytes read_back{};
    state_.LastStatus = read_key(address, 3, read_back.data());
    if (state_.LastStatus == 0) state_.LastStatus = read_counter(address, &card.attempts);
    if (state_.LastStatus != 0) return unconfirmed();
    if (read_back == psc) return TickOutcome::SameCard;
    // A full counter still: the presentation never reached the card.
    if (card.attempts == kFullCounter) return unconfirmed();
    // Another card, now with one attempt fewer: taken up as any new card.
    state_.CardDone = 0;
    reading = card;
    return std::nullopt;
}

std::optional<TickOutcome> IssuingLoop::look_again(uint8_t address, std::optional<CardReading>& reading) {
    if (!finished_.sle4442()) {
        // Nothing was presented to the card before: whichever card this
        // is, it is taken up as a new one.
        state_.CardDone = 0;
        slot_unseen_ = false;
        return std::nullopt;
    }
    if (!inputs_.skip_card_test()) {
        state_.LastStatus = check_42(address);
        if (state_.LastStatus != 0) return not_sle4442();
    }
    CardReading card;
    // Nothing is presented to a card that cannot be told apart; the next
    // tick reads it again.
    if (!read_card(address, card, true)) return unconfirmed();
    slot_unseen_ = false;
    told_unconfirmed_ = false;
    switch (finished_.judge(card)) {
    case Verdict::Same:
        return TickOutcome::SameCard;
    case Verdict::CannotTell:
        log_.append_log(text::kCardUnclear);
        return TickOutcome::CardUnclear;
    case Verdict::Probe:
        return probe(address, card, reading);
    case Verdict::Other:
        break;
    }
    state_.CardDone = 0;
    reading = card;
    return std::nullopt;
}

TickOutcome IssuingLoop::tick() {
    const uint8_t address = state_.ReaderAddress;

    int16_t present = 0;
    state_.LastStatus = get_status(address, &present);
    std::memcpy(state_.CardStatus.data(), &present, sizeof present);
    if (!state_.card_present()) {
        // Only a status the reader answered says the slot is empty. A lost
        // answer says nothing: the card handled before may still be in, or
        // another one may have taken its place.
        if (state_.LastStatus == 0) {
            state_.CardDone = 0;
            forget_slot();
        } else if (state_.CardDone == 1) {
            slot_unseen_ = true;
        }
        log_.append_log(text::kInsertCard);
        pause_.pause_ms(kNoCardPauseMs);
        return TickOutcome::NoCard;
    }
    std::optional<CardReading> reading;
    if (state_.CardDone == 1) {
        if (!slot_unseen_) return TickOutcome::AlreadyDone;
        if (const auto outcome = look_again(address, reading)) return *outcome;
    }
    return take_up(address, reading);
}

TickOutcome IssuingLoop::take_up(uint8_t address, const std::optional<CardReading>& known) {
    // A card read just now after a lost status answer has passed the test.
    if (!known && !inputs_.skip_card_test()) {
        state_.LastStatus = check_42(address);
        if (state_.LastStatus != 0) return not_sle4442();
    }

    // Lengths are checked before anything is presented, so that a typing
    // slip never costs the card a PSC attempt.
    if (inputs_.old_psc_text().size() != kPscLength) return report_text(text::kOldPscLength, TickOutcome::OldPscLength);
    if (inputs_.new_psc_text().size() != kPscLength) return report_text(text::kNewPscLength, TickOutcome::NewPscLength);

    if (!convert_psc(state_, inputs_.old_psc_text())) return report_text(text::kOldPscNotHex, TickOutcome::OldPscNotHex);
    const PscBytes old_psc = state_.PscBytes;

    // The counter decides whether an attempt may be spent, and the card's
    // first bytes tell it apart later should the loop lose sight of the slot.
    CardReading card;
    if (known) {
        card = *known;
    } else if (!read_card(address, card, false)) {
        if (!told_unread_) log_.append_log(text::kCardUnread);
        told_unread_ = true;
        return TickOutcome::CardUnread;
    }
    if (card.attempts < 2 && !(card.attempts == 1 && last_attempt_allowed_)) return keep_card(card);

    FinishedCard done(card.data);
    done.given(old_psc);
    state_.LastStatus = comp_key(address, 3, state_.PscBytes.data());
    // A refused PSC marks the card done: it is presented once per insertion,
    // so the loop never uses up the card's attempts by itself.
    if (state_.LastStatus != 0) {
        const std::optional<int16_t> attempts = read_attempts(address);
        if (!attempts) {
            done.may_be({static_cast<int16_t>(card.attempts - 1), false, true});
            done.may_be({kFullCounter, true, true});
            done.may_be({card.attempts, false, false});
        } else if (*attempts == kFullCounter) {
            // A match restores the counter: only the answer was lost. Or,
            // with a full counter before, the request never reached the card.
            done.may_be({kFullCounter, true, true});
            if (card.attempts == kFullCounter) done.may_be({kFullCounter, false, false});
        } else {
            done.may_be({*attempts, false, *attempts != card.attempts});
        }
        finished(done);
        return fail_with_count(text::kVerifyFailedPrefix, attempts, true, TickOutcome::OldPscRefused);
    }

    if (!convert_psc(state_, inputs_.new_psc_text())) return report_text(text::kNewPscNotHex, TickOutcome::NewPscNotHex);
    done.given(state_.PscBytes);
    state_.LastStatus = modify_key(address, 3, state_.PscBytes.data());
    if (state_.LastStatus != 0) {
        // Still accepted, with the old PSC or, when only the answer was
        // lost, the new one.
        done.may_be({kFullCounter, true, true});
        finished(done);
        return fail_with_count(text::kChangeFailedPrefix, read_attempts(address), false, TickOutcome::ChangeRefused);
    }

    state_.LastStatus = power_off(address);
    if (state_.LastStatus != 0) state_.LastStatus = power_off(address);
    if (state_.LastStatus != 0) {
        full_counter_states(done, psc_reads_back(address));
        finished(done);
        return fail_power(text::kPowerOffFailed, TickOutcome::PowerOffFailed);
    }
    pause_.pause_ms(kPowerCyclePauseMs);
    state_.LastStatus = power_on(address);
    if (state_.LastStatus != 0) state_.LastStatus = power_on(address);
    if (state_.LastStatus != 0) {
        full_counter_states(done, false);  // powered down since the change
        finished(done);
        return fail_power(text::kPowerOnFailed, TickOutcome::PowerOnFailed);
    }

    // After the power cycle only the PSC stored on the card opens it.
    if (!convert_psc(state_, inputs_.new_psc_text())) return report_text(text::kNewPscNotHex, TickOutcome::NewPscNotHex);
    state_.LastStatus = comp_key(address, 3, state_.PscBytes.data());
    timer_.set_enabled(false);
    TickOutcome outcome = TickOutcome::Issued;
    if (state_.LastStatus != 0) {
        const std::optional<int16_t> attempts = read_attempts(address);
        if (!attempts) {
            full_counter_states(done, std::nullopt);
            done.may_be({static_cast<int16_t>(kFullCounter - 1), false, true});
        } else if (*attempts == kFullCounter) {
            // Accepted with only the answer lost, or never reached.
            full_counter_states(done, psc_reads_back(address));
        } else {
            done.may_be({*attempts, false, true});
        }
        messages_.plain_message(text::kVerifyFailedPrefix + counter_text(attempts));
        pause_.pause_ms(kAfterFailurePauseMs);
        outcome = TickOutcome::NewPscRefused;
    } else {
        done.may_be({kFullCounter, true, true});
        pause_.pause_ms(kAfterSuccessPauseMs);
        log_.append_log(text::kChanged);
    }
    timer_.set_enabled(true);
    state_.CardDone = 1;
    finished(done);
    return outcome;
}

}  // namespace cardtool
