#include "link.h"

#include <cstring>
#include <vector>

#include "../../ch375/ch375.h"
#include "frame_codec.h"
#include "serial_port.h"
#include "trace.h"

namespace pexan {
namespace {

constexpr uint32_t kByteTimeoutMs = 720;
constexpr uint32_t kReadWaitMs = 700;  // one read's own time-out
constexpr uint32_t kUsbReadSize = 60;

// Waits for one byte: reads that each wait up to 700 ms, until one brings a
// byte or more than 720 ms have passed since `start` after an empty one. A
// byte can so come up to about 1.4 s after `start`. A failing read is only
// reported when `report_failure` is set; otherwise it counts as no byte, as
// the start and end markers are read.
platform::ReadResult read_until(Handle handle, uint8_t* byte, uint32_t start, bool report_failure) {
    SerialPort& port = serial_port();
    for (;;) {
        const auto r = port.read_byte(handle, byte, kReadWaitMs);
        if (r == platform::ReadResult::Byte) return r;
        if (r == platform::ReadResult::Failed) {
            if (report_failure) return r;
            port.pause_ms(1);  // a dead port fails at once; don't spin on it
        }
        if (port.tick_ms() - start > kByteTimeoutMs) return platform::ReadResult::Nothing;
    }
}

// `wire`, when given, receives the bytes as they came.
int16_t receive_serial(Handle handle, frame::Frame& answer, std::vector<uint8_t>* wire) {
    frame::SerialDecoder decoder;
    for (;;) {
        uint8_t byte = 0;
        const auto r = read_until(handle, &byte, serial_port().tick_ms(), decoder.in_body());
        if (r == platform::ReadResult::Failed) return frame::kReadFailed;
        if (r == platform::ReadResult::Nothing) return decoder.timeout();
        if (wire) wire->push_back(byte);
        switch (decoder.feed(byte)) {
        case frame::SerialDecoder::Step::NeedMore: break;
        case frame::SerialDecoder::Step::Error: return decoder.error();
        case frame::SerialDecoder::Step::Done: answer = decoder.frame(); return frame::kOk;
        }
    }
}

// An answer that has come waits in the chip (or the socket) and is handed
// over within a USB frame or two: the drop read only has to see what is
// there, not wait for what may still come.
constexpr uint32_t kStaleReadMs = 10;
constexpr int kMostStalePackets = 8;

// After a USB read gave up, the reader may still answer that request, and
// its answer would be read as the next one's. Until a time-out's length has
// passed, each exchange first drops what has come: one that arrived only
// after such a drop then puts the link out of step at most once.
bool g_usb_answer_may_be_late = false;
uint32_t g_usb_late_since = 0;

// Reads with a short time-out until nothing comes, and drops what came.
void discard_stale_usb_answers() {
    (void)CH375SetTimeout(0, kUsbTimeoutMs, kStaleReadMs);
    uint8_t packet[256];
    for (int i = 0; i < kMostStalePackets; ++i) {
        uint32_t size = kUsbReadSize;
        if (CH375ReadData(0, packet, &size) == 0) break;
    }
    (void)CH375SetTimeout(0, kUsbTimeoutMs, kUsbTimeoutMs);
}

int16_t receive_usb(frame::Frame& answer, std::vector<uint8_t>* wire) {
    uint8_t packet[256];
    uint32_t size = kUsbReadSize;
    if (CH375ReadData(0, packet, &size) == 0) {
        g_usb_answer_may_be_late = true;
        g_usb_late_since = platform::tick_ms();
        return frame::kReadFailed;
    }
    if (size > sizeof packet) return frame::kMalformed;
    if (wire) wire->assign(packet, packet + size);
    return frame::decode_usb(std::span<const uint8_t>(packet, size), answer);
}

}  // namespace

LinkState& link_state() {
    static LinkState state;
    return state;
}

void busy_wait_ms(int16_t milliseconds) {
    if (milliseconds <= 0) return;
    const uint32_t start = platform::tick_ms();
    const auto wanted = static_cast<uint32_t>(milliseconds);
    for (uint32_t spent = 0; spent < wanted; spent = platform::tick_ms() - start) platform::pause_ms(wanted - spent);
}

int16_t serial_write_byte(Handle handle, uint8_t byte) {
    SerialPort& port = serial_port();
    port.purge(handle);
    return port.write_byte(handle, byte) ? frame::kOk : frame::kMalformed;
}

int16_t serial_read_byte(Handle handle) {
    uint8_t byte = 0;
    return read_until(handle, &byte, serial_port().tick_ms(), false) == platform::ReadResult::Byte
               ? static_cast<int16_t>(byte)
               : frame::kTimeout;
}

namespace {

int16_t send_frame(Handle handle, uint8_t command, uint8_t length, const uint8_t* data) {
    const std::span<const uint8_t> payload(length ? data : nullptr, length);
    const auto body = frame::make_body(0x00, command, payload);
    const bool usb = link_state().mode == kModeUsb;
    if (trace::on()) trace::sent(body, usb);
    if (usb) {
        if (g_usb_answer_may_be_late) {
            discard_stale_usb_answers();
            g_usb_answer_may_be_late = platform::tick_ms() - g_usb_late_since < kUsbTimeoutMs;
        }
        auto packet = frame::encode_usb(body);
        uint32_t size = static_cast<uint32_t>(packet.size());
        return CH375WriteData(0, packet.data(), &size) != 0 ? frame::kOk : frame::kMalformed;
    }
    for (uint8_t byte : frame::encode_serial(body)) {
        if (int16_t rc = serial_write_byte(handle, byte); rc != frame::kOk) return rc;
    }
    // The answer's time-outs count from the end of the request on the line,
    // not from when the last byte was queued.
    return serial_port().drain(handle) ? frame::kOk : frame::kMalformed;
}

int16_t receive_frame(Handle handle, uint8_t* destination, std::size_t capacity, std::size_t* received) {
    frame::Frame answer;
    const bool usb = link_state().mode == kModeUsb;
    std::vector<uint8_t> wire;  // only filled while tracing
    std::vector<uint8_t>* traced = trace::on() ? &wire : nullptr;
    const int16_t rc = usb ? receive_usb(answer, traced) : receive_serial(handle, answer, traced);
    if (traced) trace::received(wire, rc == frame::kOk ? &answer : nullptr, rc, usb);
    if (rc != frame::kOk) return rc;
    if (answer.head != 0) return answer.head;
    if (answer.data.size() > capacity) return frame::kMalformed;
    if (!answer.data.empty()) std::memcpy(destination, answer.data.data(), answer.data.size());
    if (received) *received = answer.data.size();
    return frame::kOk;
}

}  // namespace

int16_t link_send_frame(Handle handle, uint8_t command, uint8_t length, const uint8_t* data) {
    const int16_t rc = send_frame(handle, command, length, data);
    if (rc != frame::kOk) trace::result(rc);
    return rc;
}

int16_t link_receive_frame(Handle handle, uint8_t* destination, std::size_t capacity, std::size_t* received) {
    const int16_t rc = receive_frame(handle, destination, capacity, received);
    trace::result(rc);
    return rc;
}

int16_t link_exchange(uint8_t command, uint8_t length, const uint8_t* data, uint8_t* destination,
                      std::size_t capacity, std::size_t* received) {
    const Handle handle = link_state().handle;
    if (int16_t rc = link_send_frame(handle, command, length, data); rc != frame::kOk) return rc;
    return link_receive_frame(handle, destination, capacity, received);
}

int16_t link_exchange_discard(uint8_t command, uint8_t length, const uint8_t* data) {
    uint8_t scratch[kMaxAnswerData];
    return link_exchange(command, length, data, scratch, sizeof scratch);
}

}  // namespace pexan
