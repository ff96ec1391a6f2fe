/*
 * Builds frame bodies (lead, head, length, data, then an XOR check byte) and wraps them for the
 * serial line or for one USB packet. It also decodes them again. decode_usb strips the markers and
 * hands the body to parse_body. SerialDecoder walks Start, Body (with BodyEscape), EndEscape and
 * EndMark, collecting unescaped body bytes into body_. It uses the length byte to know where the
 * body ends, and calls parse_body only once 0x10 0x03 has arrived.
 */
#include "frame_codec.h"

namespace pexan::frame {

// Because make_body appends the XOR of the bytes before it, a whole intact body XORs to 0, which
// parse_body tests.
uint8_t check_byte(std::span<const uint8_t> bytes) {
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

std::vector<uint8_t> make_body(uint8_t lead, uint8_t head, std::span<const uint8_t> data) {
    std::vector<uint8_t> body;
    body.reserve(data.size() + 4);
    body.push_back(lead);
    body.push_back(head);
    body.push_back(static_cast<uint8_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    // For example, lead 00, head 01 and no data give the body 00 01 00 01.
    body.push_back(check_byte(body));
    return body;
}

std::vector<uint8_t> encode_serial(std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    out.reserve(body.size() * 2 + 3);
    out.push_back(kStart);
    for (uint8_t b : body) {
        out.push_back(b);
        // Doubling every 0x10 inside the body leaves a lone 0x10 followed by 0x03 as the only end
        // mark.
        if (b == kEscape) out.push_back(kEscape);
    }
    out.push_back(kEscape);
    out.push_back(kEnd);
    return out;
}

std::vector<uint8_t> encode_usb(std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    out.reserve(body.size() + 2);
    out.push_back(kStart);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(kEnd);
    return out;
}

int16_t parse_body(std::span<const uint8_t> body, Frame& out) {
    // Four bytes is the smallest body: lead, head, length and check with no data.
    if (body.size() < 4) return kMalformed;
    const std::size_t m = body[2];
    // The length must match exactly: m = 2 needs a body of 6 bytes.
    if (m > kMaxData || body.size() != m + 4) return kMalformed;
    if (check_byte(body) != 0) return kMalformed;
    out.lead = body[0];
    out.head = body[1];
    out.data.assign(body.begin() + 3, body.begin() + 3 + static_cast<std::ptrdiff_t>(m));
    return kOk;
}

int16_t decode_usb(std::span<const uint8_t> packet, Frame& out) {
    if (packet.size() < 2 || packet.front() != kStart || packet.back() != kEnd) return kMalformed;
    auto body = packet.subspan(1, packet.size() - 2);
    // The packet must hold the whole body; bytes after it up to the end
    // marker are tolerated, as the receiver goes by the length byte.
    if (body.size() < 4) return kMalformed;
    const std::size_t m = body[2];
    if (m > kMaxData || body.size() < m + 4) return kMalformed;
    // A packet of 02, a 6-byte body with m = 2, two extra bytes and 03 gives 8 body bytes, of
    // which the first 6 are parsed.
    return parse_body(body.first(m + 4), out);
}

void SerialDecoder::reset() {
    phase_ = Phase::Start;
    body_.clear();
    expected_ = 0;
    error_ = 0;
}

SerialDecoder::Step SerialDecoder::fail(int16_t code) {
    error_ = code;
    return Step::Error;
}

SerialDecoder::Step SerialDecoder::body_byte(uint8_t byte) {
    body_.push_back(byte);
    if (body_.size() == 3) {
        if (byte > kMaxData) return fail(kMalformed);  // before any data byte is read
        // The expected length adds lead, head, length and check to the data count: a length of 0
        // makes the body complete after 4 bytes.
        expected_ = static_cast<std::size_t>(byte) + 4;
    }
    // expected_ stays 0 until the length byte is in, so the first two bytes can never end the
    // body.
    if (expected_ != 0 && body_.size() == expected_) phase_ = Phase::EndEscape;
    return Step::NeedMore;
}

SerialDecoder::Step SerialDecoder::feed(uint8_t byte) {
    switch (phase_) {
    case Phase::Start:
        if (byte != kStart) return fail(kMalformed);
        body_.clear();
        expected_ = 0;
        phase_ = Phase::Body;
        return Step::NeedMore;
    case Phase::Body:
        if (byte == kEscape) {
            phase_ = Phase::BodyEscape;
            return Step::NeedMore;
        }
        return body_byte(byte);
    case Phase::BodyEscape:
        if (byte != kEscape) return fail(kMalformed);
        phase_ = Phase::Body;
        return body_byte(byte);
    case Phase::EndEscape:
        if (byte != kEscape) return fail(kMalformed);
        phase_ = Phase::EndMark;
        return Step::NeedMore;
    case Phase::EndMark: {
        if (byte != kEnd) return fail(kMalformed);
        int16_t rc = parse_body(body_, frame_);
        // The decoder returns to Start even on a bad check byte, so the next frame can follow.
        phase_ = Phase::Start;
        if (rc != kOk) return fail(rc);
        return Step::Done;
    }
    }
    return fail(kMalformed);
}

int16_t SerialDecoder::timeout() const {
    return in_body() ? kTimeout : kMalformed;  // else no start, or no end marker
}

}  // namespace pexan::frame
