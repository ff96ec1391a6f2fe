// The issuing loop's window, headless: the loop's message boxes and log
// lines are kept for the caller instead of shown, its timer is a flag and an
// interval that the caller's run loop honours, and its pauses sleep.
#pragma once

#include <cstdint>
#include <string>

#include "issuing_ports.h"
#include "secret_input.h"

namespace pexan::cli {

class HeadlessHost : public cardtool::Messages,
                     public cardtool::Log,
                     public cardtool::Timer,
                     public cardtool::Pause,
                     public cardtool::PscInputs {
public:
    HeadlessHost(const Secret& old_psc, const Secret& new_psc);
    ~HeadlessHost() override;

    // Messages: kept, never shown; the caller prints its own words.
    void plain_message(const std::string& text) override;
    void information_box(const std::string& text) override;
    // Log.
    void append_log(const std::string& line) override;
    // Timer.
    void set_enabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    void set_interval(int32_t ms) override { interval_ = ms; }
    int32_t interval() const override { return interval_; }
    // Pause: sleeps the whole time, signals or not, so that the loop's own
    // waits (the power cycle's among them) are never cut short.
    void pause_ms(int32_t ms) override;
    // PSC texts.
    std::string old_psc_text() const override { return old_text_; }
    std::string new_psc_text() const override { return new_text_; }
    bool skip_card_test() const override { return false; }

    // The error counter the loop put into its last failure message ("" when
    // it could not read it, or showed none), and forgets the message.
    std::string take_error_counter();
    // Whether the loop logged a line since the last call.
    bool take_logged();

private:
    std::string old_text_;
    std::string new_text_;
    std::string last_message_;
    bool logged_ = false;
    bool enabled_ = false;
    int32_t interval_ = 0;
};

}  // namespace pexan::cli
