/*
 * Turns the byte stream of a SimControl into lines. read_line buffers partial input across calls,
 * and command() sends one line, then skips event lines until the reply comes.
 */
#include "sim_control.h"

#include <chrono>
#include <stdexcept>

namespace pexan::test {

namespace {

// Long enough for a reply that follows a reader time-out on a busy machine.
constexpr int kReplyTimeoutMs = 10000;

}  // namespace

std::string SimControl::read_line(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so several partial receives together still end within
    // timeout_ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return "error timed out waiting for the simulator";
        if (!receive(buffered_, static_cast<int>(left))) return "error the simulator closed its output";
    }
}

std::string SimControl::command(const std::string& line) {
    if (!send(line + "\n")) return "error cannot write to the simulator";
    for (;;) {
        std::string reply = read_line(kReplyTimeoutMs);
        // An "event x" line is kept as "x". Each further wait for the reply gets the full reply
        // time again.
        if (reply.rfind("event ", 0) == 0) {
            events_.push_back(reply.substr(6));
            continue;
        }
        return reply;
    }
}

std::string SimControl::ok(const std::string& line) {
    const std::string reply = command(line);
    if (reply.rfind("ok", 0) != 0) throw std::runtime_error("simulator refused '" + line + "': " + reply);
    // "ok" alone gives an empty string, and "ok 3" gives "3".
    return reply.size() > 3 ? reply.substr(3) : std::string();
}

}  // namespace pexan::test
