#include "line_clock.h"

#include <algorithm>
#include <ctime>
#include <sys/prctl.h>
#include <vector>

namespace pexan::sim {

namespace {

timespec to_timespec(int64_t ns) { return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}; }

void sleep_until(int64_t deadline_ns) {
    const timespec ts = to_timespec(deadline_ns);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

// How late a timed sleep wakes, as a median of a few tries. Sleeps aim that
// much early and spin the rest, so the wake-up is on time without spinning
// through the whole wait.
int64_t measure_wake_delay() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // default slack is 50 us
    std::vector<int64_t> late;
    for (int i = 0; i < 21; ++i) {
        const int64_t deadline = now_ns() + 200'000;
        sleep_until(deadline);
        late.push_back(now_ns() - deadline);
    }
    std::nth_element(late.begin(), late.begin() + 10, late.end());
    return std::clamp<int64_t>(late[10], 0, 200'000);
}

}  // namespace

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void wait_until_ns(int64_t deadline_ns) {
    static const int64_t wake_delay = measure_wake_delay();
    if (deadline_ns - now_ns() > wake_delay) sleep_until(deadline_ns - wake_delay);
    while (now_ns() < deadline_ns) {
    }
}

}  // namespace pexan::sim
