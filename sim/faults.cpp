/*
 * Turns fault descriptions into Fault records, hands them out one answer at a time, and spoils the
 * answer bytes to match. A caller adds parsed faults to a FaultPlan, asks next with each answered
 * command, and passes the result to deliver. deliver alters the data, the frame body or the
 * encoded bytes depending on the kind. loses_answer tells whether the result still reaches the
 * host as a frame.
 */
#include "faults.h"

#include <cstdlib>
#include <sstream>

#include "frame_codec.h"

namespace pexan::sim {

namespace {

struct KindName {
    const char* name;
    FaultKind kind;
};
// Names are matched exactly and case-sensitively against the first word of the text.
constexpr KindName kKinds[] = {
    {"silent", FaultKind::Silent},       {"delay", FaultKind::Delay},
    {"stray", FaultKind::Stray},         {"badcheck", FaultKind::BadCheck},
    {"undoubled", FaultKind::Undoubled}, {"longlength", FaultKind::LongLength},
    {"noend", FaultKind::NoEnd},         {"wrongend", FaultKind::WrongEnd},
    {"truncate", FaultKind::Truncate},   {"longer", FaultKind::Longer},
    {"shorter", FaultKind::Shorter},     {"disconnect", FaultKind::Disconnect},
    {"pull", FaultKind::Pull},           {"gap", FaultKind::Gap},
};

bool parse_number(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // The whole text must parse as a decimal number from 0 to 1000000; trailing characters or a
    // negative value fail.
    return *end == '\0' && value >= 0 && value <= 1000000;
}

}  // namespace

std::optional<Fault> parse_fault(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string word;
    if (!(in >> word)) {
        *error = "fault kind missing";
        return std::nullopt;
    }
    Fault fault;
    bool known = false;
    for (const auto& k : kKinds) {
        if (word == k.name) {
            fault.kind = k.kind;
            known = true;
        }
    }
    if (!known) {
        *error = "unknown fault: " + word;
        return std::nullopt;
    }
    // Options may come in any order, and a repeated key keeps its last value.
    while (in >> word) {
        const auto eq = word.find('=');
        long value = 0;
        if (eq == std::string::npos) {
            *error = "bad fault option: " + word;
            return std::nullopt;
        }
        const std::string key = word.substr(0, eq);
        if (key == "on") {
            const std::string hex = word.substr(eq + 1);
            char* end = nullptr;
            const unsigned long command = std::strtoul(hex.c_str(), &end, 16);
            // The value must be two characters that parse fully as hex, as in on=7A.
            if (hex.size() != 2 || *end != '\0' || command > 0xFF) {
                *error = "bad fault option: " + word;
                return std::nullopt;
            }
            fault.command = static_cast<uint8_t>(command);
            continue;
        }
        if (eq == std::string::npos || !parse_number(word.substr(eq + 1), value)) {
            *error = "bad fault option: " + word;
            return std::nullopt;
        }
        if (key == "skip") fault.skip = static_cast<uint32_t>(value);
        else if (key == "count") fault.count = static_cast<uint32_t>(value);
        else if (key == "arg") fault.arg = static_cast<int32_t>(value);
        else {
            *error = "bad fault option: " + word;
            return std::nullopt;
        }
    }
    return fault;
}

std::optional<Fault> FaultPlan::next(uint8_t command) {
    while (!queue_.empty() && queue_.front().count == 0) queue_.pop_front();
    if (queue_.empty()) return std::nullopt;
    Fault& front = queue_.front();
    // Only the front fault is looked at. While it waits for another command, answers to other
    // commands pass untouched and do not use up its skip.
    if (front.command && *front.command != command) return std::nullopt;
    if (front.skip > 0) {
        --front.skip;
        return std::nullopt;
    }
    Fault current = front;
    // With skip=2 count=1, the first two matching answers pass, the third gets the fault, and the
    // fault is then removed.
    if (--front.count == 0) queue_.pop_front();
    return current;
}

Delivery deliver(uint8_t status, std::vector<uint8_t> data, bool usb, const std::optional<Fault>& fault) {
    Delivery out;
    const FaultKind kind = fault ? fault->kind : FaultKind::Delay;
    const int32_t arg = fault ? fault->arg : -1;
    // Longer and Shorter change the data before framing, so the length and check byte still agree.
    // Shorter never drops more bytes than there are.
    if (fault && kind == FaultKind::Longer) data.insert(data.end(), static_cast<std::size_t>(arg < 0 ? 1 : arg), 0x5A);
    if (fault && kind == FaultKind::Shorter)
        data.resize(data.size() - std::min<std::size_t>(data.size(), static_cast<std::size_t>(arg < 0 ? 1 : arg)));

    auto body = frame::make_body(0x00, status, data);
    if (fault && kind == FaultKind::BadCheck) body.back() ^= 0x5A;
    if (fault && kind == FaultKind::LongLength) {
        body[2] = 253;  // the rest no longer matters: the host stops at the length
        // The check byte is recomputed so that the length is the only wrong field.
        body.back() = frame::check_byte(std::span<const uint8_t>(body).first(body.size() - 1));
    }
    out.bytes = usb ? frame::encode_usb(body) : frame::encode_serial(body);
    if (!fault) return out;

    switch (kind) {
    case FaultKind::Silent:
        out.bytes.clear();
        break;
    case FaultKind::Delay:
        out.delay_ms = static_cast<uint32_t>(arg < 0 ? 1000 : arg);
        break;
    case FaultKind::Stray:
        out.bytes.insert(out.bytes.begin(), static_cast<uint8_t>(arg < 0 ? 0x55 : arg));
        break;
    case FaultKind::Undoubled:
        if (!usb) {
            // A lone 0x10 followed by another byte, right after the header.
            out.bytes.insert(out.bytes.begin() + 4, {frame::kEscape, 0x41});
        }
        break;
    case FaultKind::NoEnd:
        // This drops the last byte for USB and the last two bytes for serial.
        out.bytes.resize(out.bytes.size() - (usb ? 1 : 2));
        break;
    case FaultKind::WrongEnd:
        out.bytes.back() = 0x04;
        break;
    case FaultKind::Truncate:
        // A 10-byte answer without arg keeps 5 bytes; an arg above the size keeps them all.
        out.bytes.resize(arg < 0 ? out.bytes.size() / 2 : std::min<std::size_t>(out.bytes.size(), static_cast<std::size_t>(arg)));
        break;
    case FaultKind::Gap:
        if (!usb) {
            out.gap_at = 4;  // start byte, lead, status, length
            out.gap_ms = static_cast<uint32_t>(arg < 0 ? 1000 : arg);
        }
        break;
    case FaultKind::Disconnect:
        // Without arg, nothing is sent before the line goes away.
        out.bytes.resize(arg < 0 ? 0 : std::min<std::size_t>(out.bytes.size(), static_cast<std::size_t>(arg)));
        out.disconnect_after = true;
        break;
    default:
        break;
    }
    return out;
}

// The kinds kept here match deliver: Delay, Gap, Longer and Shorter still yield a well-formed
// frame, and deliver leaves the bytes untouched for Pull.
bool loses_answer(const Fault& fault, bool usb) {
    switch (fault.kind) {
    case FaultKind::Delay:
    case FaultKind::Longer:
    case FaultKind::Shorter:
    case FaultKind::Pull:
    case FaultKind::Gap:
        return false;
    case FaultKind::Undoubled:
        return !usb;  // USB answers are not escaped
    default:
        return true;
    }
}

}  // namespace pexan::sim
