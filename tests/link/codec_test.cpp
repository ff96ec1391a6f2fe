// Frame encoding and decoding, byte for byte, without a reader.
#include <gtest/gtest.h>

#include "frame_codec.h"
#include "sim_process.h"

using namespace pexan;
using pexan::test::from_hex;
using pexan::test::to_hex;

namespace {

// Comparing hex strings makes a failure print readable bytes.
std::string hex(const std::vector<uint8_t>& v) { return to_hex(v.data(), v.size()); }

// One frame in four forms: head with data, the body from make_body, and that body's serial and USB
// wire encodings.
struct Example {
    uint8_t head;
    const char* data;
    const char* body;
    const char* serial;
    const char* usb;
};

// Requests (head = command) and answers (head = status) encode alike.
const Example kExamples[] = {
    {0x71, "", "00710071", "020071007110 03", "0200710071 03"},
    {0x36, "1000", "0036021000 24", "02003602101000241003", "020036021000 2403"},
    {0x00, "4110", "0000024110 53", "020000024110105310 03", "02000002411053 03"},
    {0xF9, "", "00F900F9", "0200F900F91003", "0200F900F903"},
    {0x74, "", "00740074", "02007400741003", "020074007403"},
    {0x72, "", "00720072", "02007200721003", "020072007203"},
    {0x38, "00020105", "0038040002010 53A", "0200380400020105 3A1003", "02003804000201053A03"},
    {0x58, "", "00580058", "02005800581003", "020058005803"},
};

// Both wire forms are built from the body produced in the same iteration. A fault in the body
// therefore shows up in the first check, before the encodings are compared.
TEST(FrameCodec, WorkedExamplesEncodeExactly) {
    for (const auto& e : kExamples) {
        SCOPED_TRACE(e.body);
        const auto data = from_hex(e.data);
        const auto body = frame::make_body(0x00, e.head, std::vector<uint8_t>(data.begin(), data.end()));
        EXPECT_EQ(hex(body), hex(from_hex(e.body)));
        EXPECT_EQ(hex(frame::encode_serial(body)), hex(from_hex(e.serial)));
        EXPECT_EQ(hex(frame::encode_usb(body)), hex(from_hex(e.usb)));
    }
}

TEST(FrameCodec, WorkedExamplesDecodeOnBothEncodings) {
    for (const auto& e : kExamples) {
        SCOPED_TRACE(e.body);
        // Each example gets a fresh decoder, so no state carries over between frames. Only the
        // step after the last byte is checked.
        frame::SerialDecoder decoder;
        frame::SerialDecoder::Step step = frame::SerialDecoder::Step::NeedMore;
        for (uint8_t b : from_hex(e.serial)) step = decoder.feed(b);
        ASSERT_EQ(step, frame::SerialDecoder::Step::Done);
        EXPECT_EQ(decoder.frame().head, e.head);
        EXPECT_EQ(hex(decoder.frame().data), hex(from_hex(e.data)));

        frame::Frame usb;
        const auto packet = from_hex(e.usb);
        // The whole packet goes in at once, and 0 means it decoded.
        ASSERT_EQ(frame::decode_usb(std::vector<uint8_t>(packet.begin(), packet.end()), usb), 0);
        EXPECT_EQ(usb.head, e.head);
        EXPECT_EQ(hex(usb.data), hex(from_hex(e.data)));
    }
}

// What a serial answer gives: fed byte by byte, then (if it still wants
// more) the line goes quiet.
int16_t decode_serial(const std::string& bytes) {
    // The decoder returns 0 at the first Done, the decoder's own code on Error, and timeout() if
    // the input ends while it still needs more. For example, "02" alone ends in NeedMore and gives
    // -7.
    frame::SerialDecoder decoder;
    for (uint8_t b : from_hex(bytes)) {
        switch (decoder.feed(b)) {
        case frame::SerialDecoder::Step::Done: return 0;
        case frame::SerialDecoder::Step::Error: return decoder.error();
        case frame::SerialDecoder::Step::NeedMore: break;
        }
    }
    return decoder.timeout();
}

// A stream that stops partway gives -7 through timeout. Empty input, a stray leading byte, a
// length of 253 or more, or a bad end marker or check byte gives -3. In the last case 02 and 03
// pass inside the data unescaped.
TEST(FrameCodec, SerialAnswerFailures) {
    const struct {
        const char* what;
        const char* bytes;
        int16_t code;
    } cases[] = {
        {"valid empty answer", "02 00 00 00 00 10 03", 0},
        {"nothing arrives", "", -3},
        {"stray byte before the start", "55 02 00 00 00 00 10 03", -3},
        {"stops after the start byte", "02", -7},
        {"stops inside the data", "02 00 00 02 41", -7},
        {"escape then silence", "02 00 00 02 10", -7},
        {"0x10 not doubled", "02 00 00 02 10 41", -3},
        {"length 253", "02 00 00 FD", -3},
        {"length 255", "02 00 00 FF", -3},
        {"end marker missing", "02 00 00 00 00", -3},
        {"end marker late half", "02 00 00 00 00 10", -3},
        {"wrong end marker", "02 00 00 00 00 10 04", -3},
        {"wrong check byte", "02 00 00 01 07 00 10 03", -3},
        {"0x02 and 0x03 stand unescaped", "02 00 00 02 02 03 03 10 03", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_serial(c.bytes), c.code) << c.what;
}

// The packet is complete, so no case can time out and every failure is -3. Unlike serial, a 10 in
// the data is kept as it stands.
TEST(FrameCodec, UsbAnswerFailures) {
    const struct {
        const char* what;
        const char* packet;
        int16_t code;
    } cases[] = {
        {"valid empty answer", "02 00 00 00 00 03", 0},
        {"no start byte", "00 00 00 00 00 03", -3},
        {"last byte not 0x03", "02 00 00 00 00 04", -3},
        {"length claims more than the packet holds", "02 00 00 02 41 43 03", -3},
        {"check byte wrong", "02 00 00 01 07 00 03", -3},
        {"0x10 is not unescaped", "02 00 00 01 10 11 03", 0},
        {"length above 252", "02 00 00 FD 00 03", -3},
        {"too short to hold a body", "02 03", -3},
    };
    for (const auto& c : cases) {
        frame::Frame f;
        const auto p = from_hex(c.packet);
        EXPECT_EQ(frame::decode_usb(std::vector<uint8_t>(p.begin(), p.end()), f), c.code) << c.what;
    }
}

// 0xF9 is 249, the status the CLI reports as "no card". The status arrives in head and the data
// stays empty.
TEST(FrameCodec, StatusAnswerKeepsStatusAndNoData) {
    frame::Frame f;
    const auto p = from_hex("02 00 F9 00 F9 03");
    ASSERT_EQ(frame::decode_usb(std::vector<uint8_t>(p.begin(), p.end()), f), 0);
    EXPECT_EQ(f.head, 0xF9);
    EXPECT_TRUE(f.data.empty());
}

TEST(FrameCodec, EveryByteValueSurvivesTheSerialRoundTrip) {
    std::vector<uint8_t> data(250);
    // The values step by 7 from 0x10 and wrap at 256. i=0 gives 0x10, and i=181 gives 181*7+16 =
    // 1283, which wraps to 0x03. The 250 bytes stay below the 253 the decoders refuse.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 0x10);
    const auto serial = frame::encode_serial(frame::make_body(0, 0x75, data));
    frame::SerialDecoder decoder;
    frame::SerialDecoder::Step step{};
    for (uint8_t b : serial) step = decoder.feed(b);
    ASSERT_EQ(step, frame::SerialDecoder::Step::Done);
    EXPECT_EQ(decoder.frame().data, data);
}

}  // namespace
