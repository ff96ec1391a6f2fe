// The faults the simulated reader puts on one answer, and what each does to
// that exchange on each side of the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link.h"

namespace pexan::test {

// A missing serial byte is given up after more than this long, at the end
// of the read that passes it, so at most after the silence limit; a USB
// packet after its time-out.
constexpr uint32_t kSerialByteTimeoutMs = 720;
constexpr uint32_t kSerialSilenceMs = 1400;
constexpr uint32_t kUsbTimeoutMs = 3000;

// What the faulted exchange delivers to the layer above the link.
enum class Effect {
    Clean,       // the right answer, in time
    Malformed,   // -3
    Timeout,     // -7
    ReadFailed,  // -8
    Longer,      // a valid frame with one data byte more than the card sent
    Shorter,     // a valid frame with one data byte less
    Pulled,      // the card left the slot before the reader answered
};

// What a cell does after the faulted call, before the next call must work.
enum class Recovery {
    None,
    WaitForLateAnswer,  // the late answer must have passed; the next request purges it
    Reopen,             // close and open the reader again (plugged back in)
};

struct SideEffect {
    int32_t arg;          // the fault's argument, -1 for the simulator's default
    Effect effect;
    uint32_t min_ms;      // the call takes at least this long
    uint32_t wait_ms;     // time-outs it may spend on this fault
    uint32_t late_ms;     // a late answer still on its way this long after the request
    Recovery recovery;
    // Serial unplug: when the line drops before the first byte was read, the
    // host sees no start byte (-3 after a time-out) instead of a failed read.
    bool may_see_nothing = false;
};

struct FaultCase {
    const char* name;  // in test names
    const char* kind;  // the simulator's fault kind
    SideEffect serial;
    SideEffect usb;
    const SideEffect& on(Link link) const { return link == Link::Serial ? serial : usb; }
};

const std::vector<FaultCase>& fault_cases();

// The case called `name` in fault_cases(); throws for an unknown name.
const FaultCase& fault_named(const std::string& name);

// The simulator's control line that queues `fault` for exchange `at` (0 is
// the next one).
std::string fault_line(const FaultCase& fault, Link link, uint32_t at);

}  // namespace pexan::test
