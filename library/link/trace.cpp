#include "trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "pexan.h"

namespace pexan::trace {
namespace {

constexpr uint8_t kWriteMemory = 0x75;
constexpr uint8_t kReadMemory = 0x76;
constexpr uint8_t kChangePsc = 0x79;
constexpr uint8_t kVerifyPsc = 0x7A;
constexpr uint8_t kSecurityMemory = 0x7C;
constexpr uint8_t kSle4428 = 0x23;
constexpr int kSle4428PscAddress = 1022;  // its two PSC bytes end the memory

std::FILE* g_out = nullptr;
// The request whose answer is awaited: its answer's secret bytes follow from it.
uint8_t g_command = 0;
std::vector<uint8_t> g_request_data;

void close_trace() {
    if (g_out && g_out != stderr) std::fclose(g_out);
    g_out = nullptr;
}

void hex_byte(std::string& out, uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
}

// Writes one line, after a monotonic time stamp in seconds.
void line(const std::string& text) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::string fraction = std::to_string(us % 1000000);
    fraction.insert(0, 6 - fraction.size(), '0');
    const std::string out = std::to_string(us / 1000000) + "." + fraction + " " + text + "\n";
    std::fputs(out.c_str(), g_out);
    std::fflush(g_out);
}

std::string hex2(uint8_t b) {
    std::string out;
    hex_byte(out, b);
    return out;
}

// The data part, secret bytes as "**".
std::string data_text(std::span<const uint8_t> data, const std::vector<bool>& secret) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i < secret.size() && secret[i]) out += out.empty() ? "**" : " **";
        else hex_byte(out, data[i]);
    }
    return out.empty() ? "-" : out;
}

bool any(const std::vector<bool>& secret) {
    for (bool s : secret)
        if (s) return true;
    return false;
}

// The frame's bytes as they go on the wire. With secret bytes, those and the
// check byte (their XOR would tell) show as "**", each once: the doubling
// of a 0x10 would tell that byte too.
std::string wire_text(std::span<const uint8_t> body, const std::vector<bool>& secret, bool usb) {
    const bool hide_check = any(secret);
    std::string out = "02";
    for (std::size_t i = 0; i < body.size(); ++i) {
        const bool is_check = i + 1 == body.size();
        const bool hidden = (i >= 3 && i - 3 < secret.size() && secret[i - 3]) || (is_check && hide_check);
        if (hidden) {
            out += " **";
            continue;
        }
        hex_byte(out, body[i]);
        if (!usb && body[i] == frame::kEscape) hex_byte(out, body[i]);
    }
    out += usb ? " 03" : " 10 03";
    return out;
}

// SLE4428 memory from `address` on, `count` bytes: which are its PSC.
std::vector<bool> sle4428_psc(int address, std::size_t count) {
    std::vector<bool> secret(count, false);
    for (std::size_t i = 0; i < count; ++i)
        secret[i] = address + static_cast<int>(i) >= kSle4428PscAddress && address + static_cast<int>(i) <= kSle4428PscAddress + 1;
    return secret;
}

int address_of(std::span<const uint8_t> data) { return data.size() >= 4 ? (data[2] << 8) | data[3] : 0; }

}  // namespace

void configure() {
    const char* target = std::getenv("PEXAN_TRACE");
    if (!target || !*target) {
        close_trace();
        return;
    }
    // Opened afresh at each open of the reader: a file removed or rotated
    // since the last open is made again rather than written unseen.
    close_trace();
    g_out = std::string(target) == "-" ? stderr : std::fopen(target, "a");
}

bool on() { return g_out != nullptr; }

std::vector<bool> secret_request_bytes(uint8_t command, std::span<const uint8_t> data) {
    std::vector<bool> secret(data.size(), false);
    if (command == kVerifyPsc || command == kChangePsc) {
        for (std::size_t i = 4; i < data.size(); ++i) secret[i] = true;  // type, 0, length, then the PSC
    } else if (command == kWriteMemory && data.size() > 6 && data[0] == kSle4428) {
        const auto psc = sle4428_psc(address_of(data), data.size() - 6);
        std::copy(psc.begin(), psc.end(), secret.begin() + 6);
    }
    return secret;
}

std::vector<bool> secret_answer_bytes(uint8_t command, std::span<const uint8_t> request_data, std::size_t answer_size) {
    if (command == kSecurityMemory) {
        std::vector<bool> secret(answer_size, true);  // error counter, then the PSC
        if (answer_size > 0) secret[0] = false;
        return secret;
    }
    if (command == kReadMemory && !request_data.empty() && request_data[0] == kSle4428)
        return sle4428_psc(address_of(request_data), answer_size);
    return std::vector<bool>(answer_size, false);
}

void opened(const std::string& port, int32_t baud, int16_t rc) {
    if (!g_out) return;
    line("open " + port + (baud > 0 ? " at " + std::to_string(baud) + " baud" : std::string()) + ": " + std::to_string(rc));
}

void sent(std::span<const uint8_t> body, bool usb) {
    if (!g_out || body.size() < 4) return;
    g_command = body[1];
    const auto data = body.subspan(3, body.size() - 4);
    g_request_data.assign(data.begin(), data.end());
    const auto secret = secret_request_bytes(g_command, data);
    line("send command " + hex2(g_command) + ", data " + data_text(data, secret) + " | wire " + wire_text(body, secret, usb));
}

void received(std::span<const uint8_t> wire, const frame::Frame* answer, int16_t fault, bool usb) {
    if (!g_out) return;
    if (!answer) {
        // What came before the fault; past the header an answer may carry a PSC.
        const bool may_hold_psc = any(secret_answer_bytes(g_command, g_request_data, frame::kMaxData));
        std::string bytes;
        for (std::size_t i = 0; i < wire.size(); ++i) {
            if (i >= 4 && may_hold_psc) {
                bytes += " ..";
                break;
            }
            hex_byte(bytes, wire[i]);
        }
        line("receive fault " + std::to_string(fault) + " (" + pexan_status_text(fault) + ") after " +
             std::to_string(wire.size()) + " byte(s)" + (bytes.empty() ? "" : ": " + bytes));
        return;
    }
    const auto secret = secret_answer_bytes(g_command, g_request_data, answer->data.size());
    const auto body = frame::make_body(answer->lead, answer->head, answer->data);
    line("receive status " + hex2(answer->head) + ", data " + data_text(answer->data, secret) + " | wire " +
         wire_text(body, secret, usb));
}

void result(int16_t rc) {
    if (!g_out) return;
    line("result " + std::to_string(rc));
}

}  // namespace pexan::trace
