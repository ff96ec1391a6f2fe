// What the issuing loop needs from its host: the message kinds, the log, the
// timer that drives it, a blocking pause and the two PSC texts. The window
// provides them; a headless host can provide them as well.
#pragma once

#include <cstdint>
#include <string>

namespace cardtool {

// Texts are in the system's 8-bit encoding (UTF-8 on Linux).
class Messages {
public:
    virtual ~Messages() = default;
    // Modal, application title as caption, OK only, no icon.
    virtual void plain_message(const std::string& text) = 0;
    // Modal, owned by the window, information icon, OK only.
    virtual void information_box(const std::string& text) = 0;
};

class Log {
public:
    virtual ~Log() = default;
    // Appends one line at the end of the log; nothing clears it.
    virtual void append_log(const std::string& line) = 0;
};

// The loop's timer. Enabling a running timer changes nothing; a new interval
// on a running timer starts a fresh period; interval 0 stays enabled without
// ticks.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void set_enabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual void set_interval(int32_t ms) = 0;
    virtual int32_t interval() const = 0;
};

// Blocks the calling thread without handling events.
class Pause {
public:
    virtual ~Pause() = default;
    virtual void pause_ms(int32_t ms) = 0;
};

class PscInputs {
public:
    virtual ~PscInputs() = default;
    // The old and the new PSC as typed. Secrets: never logged or shown.
    virtual std::string old_psc_text() const = 0;
    virtual std::string new_psc_text() const = 0;
    // "卡片重写": skip the SLE4442 test.
    virtual bool skip_card_test() const = 0;
};

}  // namespace cardtool
