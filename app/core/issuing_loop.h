// The automatic issuing loop: on each timer tick, look for a card and give a
// newly inserted SLE4442 card the new PSC, once per insertion.
//
// Every box a tick shows is shown with the timer off: a modal box runs a
// nested event loop in which a running timer would start a nested tick.
#pragma once

#include <cstdint>

#include "issuing_ports.h"
#include "program_state.h"

namespace cardtool {

// How a tick ended, for hosts that count or report cards.
enum class TickOutcome {
    NoCard,          // logged "请插入卡片"
    AlreadyDone,     // the card in the reader was handled before
    NotSle4442,
    OldPscLength,    // left for the next tick: the operator can correct it
    NewPscLength,
    OldPscNotHex,
    NewPscNotHex,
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

private:
    TickOutcome report_text(const char* text, TickOutcome outcome);
    TickOutcome fail_with_count(const char* prefix, bool pause_after, TickOutcome outcome);
    TickOutcome fail_power(const char* text, TickOutcome outcome);

    ProgramState& state_;
    Messages& messages_;
    Log& log_;
    Timer& timer_;
    Pause& pause_;
    const PscInputs& inputs_;
};

}  // namespace cardtool
