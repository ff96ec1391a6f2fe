#include "line_clock.h"

#include <ctime>
#include <sys/prctl.h>

namespace pexan::sim {

namespace {
constexpr int64_t kSpinNs = 0;

timespec to_timespec(int64_t ns) { return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}; }
}  // namespace

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void wait_until_ns(int64_t deadline_ns) {
    static const bool slack_set = [] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // default slack is 50 us
        return true;
    }();
    (void)slack_set;
    if (deadline_ns - now_ns() > kSpinNs) {
        const timespec ts = to_timespec(deadline_ns - kSpinNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
    }
    while (now_ns() < deadline_ns) {
    }
}

}  // namespace pexan::sim
