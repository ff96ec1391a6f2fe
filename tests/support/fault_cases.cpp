#include "fault_cases.h"

#include <stdexcept>

namespace pexan::test {

namespace {

constexpr uint32_t kS = kSerialByteTimeoutMs;
constexpr uint32_t kSS = kSerialSilenceMs;
constexpr uint32_t kU = kUsbTimeoutMs;

// Late answers: within the time-out they must be taken; beyond it the call
// fails at the time-out. The serial delay lands the late answer while a
// following try of check_baud is not listening (its 500 ms pause after the
// 115200 try, from about 2.8 s on), so that it is purged.
constexpr int32_t kSerialLateWithin = 500;
constexpr int32_t kSerialLateBeyond = 3000;
constexpr int32_t kUsbLateWithin = 1500;
constexpr int32_t kUsbLateBeyond = 3300;

}  // namespace

const std::vector<FaultCase>& fault_cases() {
    using E = Effect;
    using R = Recovery;
    static const std::vector<FaultCase> cases = {
        {"no_answer", "silent", {-1, E::Malformed, kS, kSS, 0, R::None}, {-1, E::ReadFailed, kU, kU, 0, R::None}},
        {"late_within_timeout", "delay",
         {kSerialLateWithin, E::Clean, kSerialLateWithin, kSerialLateWithin, 0, R::None},
         {kUsbLateWithin, E::Clean, kUsbLateWithin, kUsbLateWithin, 0, R::None}},
        // Once the late answer has come, the next request discards it: the
        // serial purge, and on USB the reads after a failed one.
        {"late_beyond_timeout", "delay",
         {kSerialLateBeyond, E::Malformed, kS, kSS, kSerialLateBeyond, R::WaitForLateAnswer},
         {kUsbLateBeyond, E::ReadFailed, kU, kU, kUsbLateBeyond, R::WaitForLateAnswer}},
        {"stray_byte", "stray", {-1, E::Malformed, 0, 0, 0, R::None}, {-1, E::Malformed, 0, 0, 0, R::None}},
        {"bad_check", "badcheck", {-1, E::Malformed, 0, 0, 0, R::None}, {-1, E::Malformed, 0, 0, 0, R::None}},
        // USB answers are not escaped: the fault leaves them whole.
        {"undoubled_escape", "undoubled", {-1, E::Malformed, 0, 0, 0, R::None}, {-1, E::Clean, 0, 0, 0, R::None}},
        {"length_above_252", "longlength", {-1, E::Malformed, 0, 0, 0, R::None}, {-1, E::Malformed, 0, 0, 0, R::None}},
        {"no_end_marker", "noend", {-1, E::Malformed, kS, kSS, 0, R::None}, {-1, E::Malformed, 0, 0, 0, R::None}},
        {"wrong_end_marker", "wrongend", {-1, E::Malformed, 0, 0, 0, R::None}, {-1, E::Malformed, 0, 0, 0, R::None}},
        {"truncated", "truncate", {-1, E::Timeout, kS, kSS, 0, R::None}, {-1, E::Malformed, 0, 0, 0, R::None}},
        {"longer", "longer", {-1, E::Longer, 0, 0, 0, R::None}, {-1, E::Longer, 0, 0, 0, R::None}},
        {"shorter", "shorter", {-1, E::Shorter, 0, 0, 0, R::None}, {-1, E::Shorter, 0, 0, 0, R::None}},
        // Serial: three bytes of the answer, then the line is gone. USB: the
        // packet never comes (a part of a packet would be a truncation).
        {"unplugged", "disconnect", {3, E::ReadFailed, 0, kSS, 0, R::Reopen, true}, {0, E::ReadFailed, 0, 0, 0, R::Reopen}},
        {"card_pulled", "pull", {-1, E::Pulled, 0, 0, 0, R::None}, {-1, E::Pulled, 0, 0, 0, R::None}},
    };
    return cases;
}

const FaultCase& fault_named(const std::string& name) {
    for (const auto& f : fault_cases())
        if (name == f.name) return f;
    throw std::runtime_error("no fault case " + name);
}

std::string fault_line(const FaultCase& fault, Link link, uint32_t at) {
    std::string line = std::string("fault ") + fault.kind + " skip=" + std::to_string(at);
    if (const int32_t arg = fault.on(link).arg; arg >= 0) line += " arg=" + std::to_string(arg);
    return line;
}

}  // namespace pexan::test
