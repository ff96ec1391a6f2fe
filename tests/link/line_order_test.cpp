// The serial link's order of calls and its time-outs, on a stand-in port
// with its own clock: a pseudo-terminal queues nothing, so only here does a
// request take its time on the line before the answer is awaited.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link.h"
#include "pexan.h"
#include "serial_port.h"

namespace {

using pexan::platform::Handle;
using pexan::platform::ReadResult;

class LinePort final : public pexan::SerialPort {
public:
    struct Byte {
        uint32_t after_ms;  // since the drain ended (first byte) or the byte before
        uint8_t value;
    };

    uint32_t now = 5000;
    uint32_t line_ms = 475;  // a 44-byte write at 1200 baud
    bool stuck = false;
    std::vector<Byte> answer;
    std::vector<std::string> calls;
    uint32_t drained_at = 0;
    uint32_t last_byte_at = 0;

    void purge(Handle) override { calls.push_back("purge"); }
    bool write_byte(Handle, uint8_t byte) override {
        static const char digits[] = "0123456789ABCDEF";
        calls.push_back(std::string("w") + digits[byte >> 4] + digits[byte & 15]);
        return true;
    }
    bool drain(Handle) override {
        calls.push_back("drain");
        if (stuck) {
            now += 700;
            return false;
        }
        now += line_ms;
        drained_at = last_byte_at = now;
        return true;
    }
    ReadResult read_byte(Handle, uint8_t* byte, uint32_t wait_ms) override {
        calls.push_back("read");
        const uint32_t wait = std::min<uint32_t>(wait_ms, 700);
        if (next_ < answer.size()) {
            const uint32_t due = last_byte_at + answer[next_].after_ms;
            if (due <= now + wait) {
                now = std::max(now, due);
                last_byte_at = now;
                *byte = answer[next_++].value;
                return ReadResult::Byte;
            }
        }
        now += wait;
        return ReadResult::Nothing;
    }
    uint32_t tick_ms() override { return now; }
    void pause_ms(uint32_t ms) override { now += ms; }

private:
    std::size_t next_ = 0;
};

// The status answer "card present": 02 00 00 00 00 10 03, each byte's delay
// given, the rest at once.
std::vector<LinePort::Byte> status_answer(std::vector<uint32_t> delays) {
    const uint8_t bytes[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x03};
    std::vector<LinePort::Byte> out;
    for (std::size_t i = 0; i < sizeof bytes; ++i) out.push_back({i < delays.size() ? delays[i] : 1, bytes[i]});
    return out;
}

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = pexan::link_state();
        pexan::link_state() = {7, pexan::kModeSerial};
        pexan::use_serial_port(&port);
    }
    void TearDown() override {
        pexan::use_serial_port(nullptr);
        pexan::link_state() = saved_;
    }
    LinePort port;

private:
    pexan::LinkState saved_;
};

TEST_F(SerialLine, EveryRequestByteIsWrittenThenDrainedBeforeTheFirstRead) {
    port.answer = status_answer({5});
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    const std::vector<std::string> request = {"purge", "w02", "purge", "w00", "purge", "w74", "purge", "w00",
                                              "purge", "w74", "purge", "w10", "purge", "w03", "drain", "read"};
    ASSERT_GE(port.calls.size(), request.size());
    EXPECT_EQ(std::vector<std::string>(port.calls.begin(), port.calls.begin() + 16), request);
}

TEST_F(SerialLine, AStuckLineFailsTheSendAndNothingIsRead) {
    port.stuck = true;
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "read"), 0);
}

// A read waits up to 700 ms and the 720 ms limit is checked after each empty
// one, so a byte may come until 1.4 s after the last event; the clock starts
// when the request has left the line.
TEST_F(SerialLine, ByteTimeOutsCountFromTheEndOfTheRequest) {
    const struct {
        const char* what;
        std::vector<uint32_t> delays;  // per answer byte
        int16_t rc;
        uint32_t ends_ms;  // after the drain
    } cases[] = {
        {"first byte at 1.0 s", {1000}, 0, 1006},
        {"first byte at 1.4 s", {1400}, 0, 1406},
        {"no first byte by 1.5 s", {1500}, -3, 1400},
        {"data byte 1.0 s late", {1, 1, 1, 1000}, 0, 1006},
        {"no data byte by 1.5 s", {1, 1, 1, 1500}, -7, 1403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port = LinePort{};
        port.answer = status_answer(c.delays);
        int16_t flag = 0;
        EXPECT_EQ(get_status(0, &flag), c.rc);
        EXPECT_EQ(port.now - port.drained_at, c.ends_ms);
    }
}

}  // namespace
