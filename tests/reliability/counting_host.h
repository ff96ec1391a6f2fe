// The issuing loop's ports without a window: messages and log lines are
// counted (the last one kept), the timer is a flag, pauses do not sleep.
// It allocates nothing once built, so that a soak can tell what the loop
// itself keeps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "issuing_ports.h"

namespace pexan::reliability {

class CountingHost : public cardtool::Messages,
                     public cardtool::Log,
                     public cardtool::Timer,
                     public cardtool::Pause,
                     public cardtool::PscInputs {
public:
    CountingHost(std::string old_psc, std::string new_psc) : old_psc_(std::move(old_psc)), new_psc_(std::move(new_psc)) {}

    void plain_message(const std::string& text) override { box(text); }
    void information_box(const std::string& text) override { box(text); }
    void append_log(const std::string& line) override {
        ++log_lines;
        keep(line, log_);
    }

    void set_enabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    void set_interval(int32_t ms) override { interval_ = ms; }
    int32_t interval() const override { return interval_; }

    void pause_ms(int32_t ms) override { paused_ms += ms; }

    std::string old_psc_text() const override { return old_psc_; }
    std::string new_psc_text() const override { return new_psc_; }
    bool skip_card_test() const override { return false; }

    uint64_t boxes = 0;
    uint64_t boxes_with_timer_on = 0;  // a nested tick could start in one
    uint64_t log_lines = 0;
    uint64_t paused_ms = 0;
    std::string_view last_box() const { return box_.text(); }
    std::string_view last_log() const { return log_.text(); }

private:
    struct Text {
        char bytes[128];
        std::size_t size = 0;
        std::string_view text() const { return {bytes, size}; }
    };
    static void keep(const std::string& from, Text& to) {
        to.size = std::min(from.size(), sizeof to.bytes);
        std::copy_n(from.data(), to.size, to.bytes);
    }
    void box(const std::string& text) {
        ++boxes;
        if (enabled_) ++boxes_with_timer_on;
        keep(text, box_);
    }

    Text box_;
    Text log_;

    std::string old_psc_;
    std::string new_psc_;
    bool enabled_ = false;
    int32_t interval_ = 0;
};

}  // namespace pexan::reliability
