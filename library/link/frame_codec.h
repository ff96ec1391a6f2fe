// Frame encoding and decoding as pure functions over bytes. Shared by the
// library (requests out, answers in) and the simulator (the other way round).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pexan.h"

namespace pexan::frame {

constexpr uint8_t kStart = 0x02;
constexpr uint8_t kEnd = 0x03;
constexpr uint8_t kEscape = 0x10;
constexpr std::size_t kMaxData = 252;       // largest data part the receiver takes
constexpr std::size_t kMaxRequestData = 250;
constexpr std::size_t kUsbAnswerPacket = 60; // the host reads at most this per packet

// Link results, as the library reports them.
constexpr int16_t kOk = PEXAN_OK;
constexpr int16_t kMalformed = PEXAN_E_LINK;
constexpr int16_t kTimeout = PEXAN_E_TIMEOUT;
constexpr int16_t kReadFailed = PEXAN_E_READ;

// XOR of all bytes.
uint8_t check_byte(std::span<const uint8_t> bytes);

// Body: lead byte, head (command or status), length, data, check byte.
std::vector<uint8_t> make_body(uint8_t lead, uint8_t head, std::span<const uint8_t> data);

// Serial: 0x02, body with every 0x10 doubled, 0x10 0x03.
std::vector<uint8_t> encode_serial(std::span<const uint8_t> body);

// USB: one packet 0x02, body unescaped, 0x03.
std::vector<uint8_t> encode_usb(std::span<const uint8_t> body);

// A decoded body: the head byte (command or status) and the data part.
struct Frame {
    uint8_t lead = 0;
    uint8_t head = 0;
    std::vector<uint8_t> data;
};

// Incremental decoder of the serial encoding. Feed bytes as they arrive;
// when the line goes quiet call timeout() for the code that silence gives
// in the current phase (a missing start or end marker is malformed, a
// missing body byte is a time-out).
class SerialDecoder {
public:
    enum class Step { NeedMore, Done, Error };

    Step feed(uint8_t byte);
    int16_t timeout() const;
    int16_t error() const { return error_; }
    // Valid after Done.
    const Frame& frame() const { return frame_; }
    // True while no byte of a frame has been taken (the start byte is awaited).
    bool idle() const { return phase_ == Phase::Start; }
    // True while header, data or check bytes are awaited.
    bool in_body() const { return phase_ == Phase::Body || phase_ == Phase::BodyEscape; }
    void reset();

private:
    enum class Phase { Start, Body, BodyEscape, EndEscape, EndMark };
    Step body_byte(uint8_t byte);
    Step fail(int16_t code);

    Phase phase_ = Phase::Start;
    std::vector<uint8_t> body_;
    std::size_t expected_ = 0;  // body length once the length byte is known
    Frame frame_;
    int16_t error_ = 0;
};

// Checks a complete body (after unescaping): length consistency and check
// byte. Returns 0 and fills `out`, or -3.
int16_t parse_body(std::span<const uint8_t> body, Frame& out);

// Decodes one USB packet. Returns 0 and fills `out`, or -3.
int16_t decode_usb(std::span<const uint8_t> packet, Frame& out);

}  // namespace pexan::frame
