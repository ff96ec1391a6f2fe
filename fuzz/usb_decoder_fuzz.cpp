// The USB answer decoder on any packet, and the body check on any body. An
// accepted packet opens with the unescaped encoding of what was decoded and
// ends with the end marker; an accepted body is exactly the body rebuilt.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame_codec.h"
#include "fuzz_check.h"

using namespace pexan::frame;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    Frame frame;
    const int16_t rc = decode_usb(bytes, frame);
    FUZZ_CHECK(rc == kOk || rc == kMalformed);
    if (rc == kOk) {
        FUZZ_CHECK(frame.data.size() <= kMaxData);
        const auto again = encode_usb(make_body(frame.lead, frame.head, frame.data));
        FUZZ_CHECK(again.size() <= size);
        FUZZ_CHECK(std::equal(again.begin(), again.end() - 1, data));  // all but its end marker
        FUZZ_CHECK(data[size - 1] == kEnd);
    }

    Frame body;
    const int16_t body_rc = parse_body(bytes, body);
    FUZZ_CHECK(body_rc == kOk || body_rc == kMalformed);
    if (body_rc == kOk) {
        const auto again = make_body(body.lead, body.head, body.data);
        FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));
    }
    return 0;
}
