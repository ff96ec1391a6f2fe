/*
 * Adapts the loop's Timer to a QTimer: enabled state and interval are kept here, and only apply
 * starts or stops the QTimer.
 */
#include "vcl_timer.h"

VclTimer::VclTimer(QTimer& timer) : timer_(timer) {
    timer_.stop();
    timer_.setInterval(interval_);
}

void VclTimer::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    apply();
}

void VclTimer::set_interval(int32_t ms) {
    if (ms == interval_) return;
    interval_ = ms;
    apply();
}

void VclTimer::apply() {
    if (enabled_ && interval_ > 0) timer_.start(interval_);  // a fresh period
    else timer_.stop();
}
