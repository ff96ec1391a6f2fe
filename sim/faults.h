// Faults the simulator can put on its answers, for tests of the host's
// failure handling. Faults are queued; each waits for `skip` answers to go
// by untouched, then spoils `count` answers in a row. A fault meant for one
// command counts and spoils only the answers to that command.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace pexan::sim {

enum class FaultKind {
    Silent,      // no answer at all
    Delay,       // the right answer, `arg` ms late
    Stray,       // a stray byte before the start byte
    BadCheck,    // wrong check byte
    Undoubled,   // a 0x10 in the body not doubled (serial)
    LongLength,  // a length byte above 252
    NoEnd,       // end marker missing
    WrongEnd,    // end marker 0x10 0x04
    Truncate,    // only the first `arg` bytes (default: half) go out
    Longer,      // `arg` more data bytes than asked (default 1), a valid frame
    Shorter,     // `arg` fewer data bytes (default 1), a valid frame
    Disconnect,  // the reader is unplugged: the line goes away after `arg`
                 // bytes (default 0) and the card loses its power
    Pull,        // the card is pulled before this request is answered
    Gap,         // serial: the line pauses `arg` ms (default 1000) after the header
};

struct Fault {
    FaultKind kind{};
    uint32_t skip = 0;
    uint32_t count = 1;
    int32_t arg = -1;  // -1: the kind's default
    std::optional<uint8_t> command;  // only answers to this command
};

// Parses "KIND [skip=N] [count=N] [arg=N] [on=HH]" (HH: a command byte in
// hex); nullopt and `error` when not understood.
std::optional<Fault> parse_fault(const std::string& text, std::string* error);

class FaultPlan {
public:
    void add(const Fault& fault) { queue_.push_back(fault); }
    void clear() { queue_.clear(); }
    // The fault for the answer to `command`, if any; advances the plan.
    std::optional<Fault> next(uint8_t command);
    bool empty() const { return queue_.empty(); }

private:
    std::deque<Fault> queue_;
};

// What goes on the line for one answer.
struct Delivery {
    std::vector<uint8_t> bytes;
    uint32_t delay_ms = 0;
    std::size_t gap_at = 0;  // a pause of gap_ms before this byte
    uint32_t gap_ms = 0;
    bool disconnect_after = false;
};

// Builds the bytes of an answer (status and data) for the serial or USB
// encoding, spoiled by `fault` when given.
Delivery deliver(uint8_t status, std::vector<uint8_t> data, bool usb, const std::optional<Fault>& fault);

// True when `fault` keeps the answer from reaching the host as a frame on
// that side. A late answer, a frame with a data byte more or less, and a
// pulled card still deliver one.
bool loses_answer(const Fault& fault, bool usb);

}  // namespace pexan::sim
