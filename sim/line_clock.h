// Timing of a paced serial line: bytes take 10 bit times each, both ways.
#pragma once

#include <cstdint>

namespace pexan::sim {

// Monotonic time in nanoseconds.
int64_t now_ns();

// Sleeps until `deadline_ns`: a timed sleep aimed early by the measured
// wake-up delay, then a short spin, so the wake-up is on time.
void wait_until_ns(int64_t deadline_ns);

// Nanoseconds one byte takes on the line at `rate` baud (start, 8 data, stop).
constexpr int64_t byte_time_ns(int32_t rate) { return rate > 0 ? 10'000'000'000LL / rate : 0; }

}  // namespace pexan::sim
