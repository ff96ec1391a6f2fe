// The issuing loop's timer on a QTimer of the user-interface thread, with the
// semantics the loop relies on: enabling a running timer changes nothing, a
// new interval restarts a running timer, the same interval does not, and
// interval 0 is enabled without ticks (a QTimer of 0 would fire on every
// pass of the event loop).
#pragma once

#include <QTimer>

#include "issuing_ports.h"

class VclTimer : public cardtool::Timer {
public:
    explicit VclTimer(QTimer& timer);

    void set_enabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void set_interval(int32_t ms) override;
    int32_t interval() const override { return interval_; }

private:
    void apply();

    QTimer& timer_;
    bool enabled_ = false;
    int32_t interval_ = 1000;
};
