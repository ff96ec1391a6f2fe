// A window without a screen for the handlers: it records every message, log
// line, timer switch and pause in one ordered list, and the state of the
// timer whenever a box is shown. Pauses return at once and advance a fake
// clock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window.h"

namespace cardtool::test {

struct Event {
    enum Kind { Plain, Information, Confirm, Masked, Log, TimerOn, TimerOff, Interval, Pause, Close };
    Kind kind;
    std::string text;        // messages and log lines
    int32_t ms = 0;          // pauses and intervals
    bool timer_on = false;   // the timer's state when the event happened
    bool operator==(const Event&) const = default;
};

class FakeTimer : public Timer {
public:
    explicit FakeTimer(std::vector<Event>& events) : events_(events) {}
    void set_enabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void set_interval(int32_t ms) override;
    int32_t interval() const override { return interval_; }

private:
    std::vector<Event>& events_;
    bool enabled_ = false;
    int32_t interval_ = 1000;
};

class FakePause : public Pause {
public:
    FakePause(std::vector<Event>& events, const FakeTimer& timer) : events_(events), timer_(timer) {}
    void pause_ms(int32_t ms) override;
    int64_t now_ms() const { return now_ms_; }

private:
    std::vector<Event>& events_;
    const FakeTimer& timer_;
    int64_t now_ms_ = 0;
};

struct Row {
    std::string caption, number, status;
    bool operator==(const Row&) const = default;
};

class FakeWindow : public Window {
public:
    FakeWindow() : timer(events), pause(events, timer) {}

    std::vector<Event> events;
    FakeTimer timer;
    FakePause pause;

    // Control contents; the presets are those of the real window.
    std::string port = "USB";
    std::string baud = "9600";
    std::string interval = "700";
    std::string caption = "打开串口";
    int address = -1;
    std::string old_psc = "FFFFFF";
    std::string new_psc = "FFFFFF";
    bool rewrite = false;
    bool answer_yes = true;
    // What is typed into the masked box (the new PSC box's text unless
    // set), or the box is cancelled.
    std::optional<std::string> typed_again;
    bool cancel_masked = false;
    std::vector<Row> rows;
    bool closed = false;

    // Every message box shown so far ("Plain:text", "Information:text",
    // "Confirm:text", "Masked:prompt") and every log line ("Log:text"), in
    // order.
    std::vector<std::string> shown() const;
    // Only the events of the given kinds, in order.
    std::vector<Event> only(std::initializer_list<Event::Kind> kinds) const;
    // Message boxes shown while the timer was on (the manual handlers'
    // masked box asks with the timer as it is).
    std::vector<std::string> boxes_with_timer_on() const;
    std::vector<std::string> log() const;

    void plain_message(const std::string& text) override;
    void information_box(const std::string& text) override;
    bool confirm(const std::string& text) override;
    std::optional<std::string> ask_masked(const std::string& prompt) override;
    void append_log(const std::string& line) override;
    std::string old_psc_text() const override { return old_psc; }
    std::string new_psc_text() const override { return new_psc; }
    bool skip_card_test() const override { return rewrite; }
    std::string port_text() const override { return port; }
    std::string baud_text() const override { return baud; }
    std::string interval_text() const override { return interval; }
    std::string connect_caption() const override { return caption; }
    void set_connect_caption(const std::string& text) override { caption = text; }
    int address_index() const override { return address; }
    void select_address(int index) override { address = index; }
    void clear_rows() override { rows.clear(); }
    void add_row(const std::string& c, const std::string& n, const std::string& s) override { rows.push_back({c, n, s}); }
    int row_count() const override { return static_cast<int>(rows.size()); }
    std::string row_number(int row) const override { return rows.at(static_cast<std::size_t>(row)).number; }
    std::string row_status(int row) const override { return rows.at(static_cast<std::size_t>(row)).status; }
    void close_window() override;

private:
    void record(Event::Kind kind, const std::string& text);
};

}  // namespace cardtool::test
