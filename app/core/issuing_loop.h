// The automatic issuing loop: on each timer tick, look for a card and give a
// newly inserted SLE4442 card the new PSC, once per insertion.
//
// Every box a tick shows is shown with the timer off: a modal box runs a
// nested event loop in which a running timer would start a nested tick.
//
// A card is never presented the old PSC with fewer than two attempts left,
// so that the loop never locks a card by itself. When the loop loses sight
// of the slot while it is done with a card (a status answer lost, the port
// closed and opened again, the reader unplugged), it reads the card in the
// slot before it does anything else: a card it already issued or presented
// a PSC to gets none it could refuse, another card is handled as any new
// one. A card that reads like the one it issued, but powered down since,
// is presented the new PSC, which only that card accepts.
#pragma once

#include <cstdint>
#include <optional>

#include "card_identity.h"
#include "issuing_ports.h"
#include "program_state.h"

namespace cardtool {

// How a tick ended, for hosts that count or report cards.
enum class TickOutcome {
    NoCard,          // logged "请插入卡片"
    AlreadyDone,     // the card in the reader was handled before
    SameCard,        // after the slot was out of sight: the card handled before
    CardUnconfirmed, // after the slot was out of sight: the card cannot be read yet
    CardUnclear,     // after the slot was out of sight: cannot tell it from the card handled before
    NotSle4442,
    OldPscLength,    // left for the next tick: the operator can correct it
    NewPscLength,
    OldPscNotHex,
    NewPscNotHex,
    CardUnread,      // its counter or first bytes could not be read; tried again next tick
    LastAttemptKept, // one attempt left: reported, nothing presented
    CardLocked,      // no attempt left: reported, nothing presented
    OldPscRefused,
    ChangeRefused,
    PowerOffFailed,
    PowerOnFailed,
    NewPscRefused,
    Issued,          // new PSC written and proved after a power cycle
};

class IssuingLoop {
public:
    IssuingLoop(ProgramState& state, Messages& messages, Log& log, Timer& timer, Pause& pause,
                const PscInputs& inputs);

    // Forgets the card in the reader (it is handled again) and runs the
    // timer at the given interval.
    void start(int32_t interval_ms);
    // Timer off and the plain message "发卡结束"; CardDone stays.
    void stop();
    // One timer tick.
    TickOutcome tick();

    // The reader was opened or closed again: the card in the slot may have
    // been changed meanwhile.
    void reader_reconnected();
    // Present the old PSC to a card with a single attempt left too (the
    // command line's --last-attempt). Off by default.
    void allow_last_attempt(bool on) { last_attempt_allowed_ = on; }

private:
    // The card in the slot after the loop lost sight of it: nullopt when it
    // is another card, to be taken up with `reading`.
    std::optional<TickOutcome> look_again(uint8_t address, std::optional<CardReading>& reading);
    // look_again() for a card read as `card` that may be the finished card
    // powered down since: the new PSC given to it tells.
    std::optional<TickOutcome> probe(uint8_t address, CardReading& card, std::optional<CardReading>& reading);
    // The card in the slot cannot be told apart yet: logged once, looked at
    // again on the next tick.
    TickOutcome unconfirmed();
    // A new card, or another one found by look_again() and read as `known`.
    TickOutcome take_up(uint8_t address, const std::optional<CardReading>& known);
    bool read_card(uint8_t address, CardReading& reading, bool with_psc);
    TickOutcome not_sle4442();
    TickOutcome keep_card(const CardReading& reading);
    TickOutcome report_text(const char* text, TickOutcome outcome);
    TickOutcome fail_with_count(const char* prefix, std::optional<int16_t> attempts, bool pause_after,
                                TickOutcome outcome);
    TickOutcome fail_power(const char* text, TickOutcome outcome);
    void finished(const FinishedCard& card);
    void forget_slot();

    ProgramState& state_;
    Messages& messages_;
    Log& log_;
    Timer& timer_;
    Pause& pause_;
    const PscInputs& inputs_;

    FinishedCard finished_;           // the card CardDone refers to
    bool slot_unseen_ = false;        // the slot went out of sight while CardDone was 1
    bool told_unconfirmed_ = false;   // kCardUnconfirmed logged for this spell
    bool told_unread_ = false;        // kCardUnread logged for this card
    bool last_attempt_allowed_ = false;
};

}  // namespace cardtool
