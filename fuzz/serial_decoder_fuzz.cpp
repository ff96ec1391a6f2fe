// The serial answer decoder on any byte stream, fed one byte at a time as
// the link reads them. A frame it accepts must be exactly the serial
// encoding of what it decoded; anything else is refused with -3, and
// silence in any phase gives -7 inside the body and -3 outside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame_codec.h"
#include "fuzz_check.h"

using namespace pexan::frame;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    SerialDecoder decoder;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (decoder.idle()) start = i;
        const SerialDecoder::Step step = decoder.feed(data[i]);
        FUZZ_CHECK(decoder.timeout() == (decoder.in_body() ? kTimeout : kMalformed));
        if (step == SerialDecoder::Step::Error) {
            FUZZ_CHECK(decoder.error() == kMalformed);
            decoder.reset();  // as the next receive starts afresh
            FUZZ_CHECK(decoder.idle());
        } else if (step == SerialDecoder::Step::Done) {
            const Frame& frame = decoder.frame();
            FUZZ_CHECK(frame.data.size() <= kMaxData);
            FUZZ_CHECK(decoder.idle());
            const auto again = encode_serial(make_body(frame.lead, frame.head, frame.data));
            FUZZ_CHECK(again.size() == i + 1 - start);
            FUZZ_CHECK(std::equal(again.begin(), again.end(), data + start));
        }
    }
    return 0;
}
