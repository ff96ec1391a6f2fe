/*
 * Records what the handlers show and do into one ordered Event list. FakeTimer and FakePause hold
 * a reference to the window's own list, so their timer switches, interval changes and pauses
 * interleave with the messages in true order. Each message, log line and close is stamped with the
 * timer's state at that moment. The query methods only filter or format that list and never change
 * it.
 */
#include "fake_window.h"

namespace cardtool::test {

void FakeTimer::set_enabled(bool on) {
    enabled_ = on;
    // The event carries the new state, so a TimerOn event always reads timer_on true and a
    // TimerOff event false.
    events_.push_back({on ? Event::TimerOn : Event::TimerOff, {}, 0, on});
}

void FakeTimer::set_interval(int32_t ms) {
    interval_ = ms;
    // The interval event records whether the timer was running but neither starts nor stops it.
    events_.push_back({Event::Interval, {}, ms, enabled_});
}

void FakePause::pause_ms(int32_t ms) {
    // The fake clock only moves forward and nothing sleeps, so a 1000 ms pause costs no test time.
    // The stamp lets tests tell pauses taken with the timer on from those taken with it off.
    now_ms_ += ms;
    events_.push_back({Event::Pause, {}, ms, timer_.enabled()});
}

void FakeWindow::record(Event::Kind kind, const std::string& text) {
    events.push_back({kind, text, 0, timer.enabled()});
}

void FakeWindow::plain_message(const std::string& text) { record(Event::Plain, text); }
void FakeWindow::information_box(const std::string& text) { record(Event::Information, text); }

bool FakeWindow::confirm(const std::string& text) {
    record(Event::Confirm, text);
    return answer_yes;
}

std::optional<std::string> FakeWindow::ask_masked(const std::string& prompt) {
    record(Event::Masked, prompt);
    // Cancelling wins over any typed text. Otherwise typed_again answers if set, else the current
    // new PSC box text, so by default the re-entry matches.
    if (cancel_masked) return std::nullopt;
    return typed_again.value_or(new_psc);
}

void FakeWindow::append_log(const std::string& line) { record(Event::Log, line); }

void FakeWindow::close_window() {
    closed = true;
    record(Event::Close, {});
}

std::vector<std::string> FakeWindow::shown() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
        switch (e.kind) {
        case Event::Plain: out.push_back("Plain:" + e.text); break;
        case Event::Information: out.push_back("Information:" + e.text); break;
        case Event::Confirm: out.push_back("Confirm:" + e.text); break;
        case Event::Masked: out.push_back("Masked:" + e.text); break;
        case Event::Log: out.push_back("Log:" + e.text); break;
        // Timer, interval, pause and close events fall through here and are left out.
        default: break;
        }
    }
    return out;
}

// Keeps the list's order, and the inner break stops a kind listed twice from copying an event
// twice.
std::vector<Event> FakeWindow::only(std::initializer_list<Event::Kind> kinds) const {
    std::vector<Event> out;
    for (const auto& e : events) {
        for (auto k : kinds) {
            if (e.kind == k) {
                out.push_back(e);
                break;
            }
        }
    }
    return out;
}

std::vector<std::string> FakeWindow::boxes_with_timer_on() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
        // Only Plain, Information and Confirm events count here; Masked and Log events are never
        // returned.
        if ((e.kind == Event::Plain || e.kind == Event::Information || e.kind == Event::Confirm) && e.timer_on)
            out.push_back(e.text);
    }
    return out;
}

std::vector<std::string> FakeWindow::log() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
        if (e.kind == Event::Log) out.push_back(e.text);
    }
    return out;
}

}  // namespace cardtool::test
