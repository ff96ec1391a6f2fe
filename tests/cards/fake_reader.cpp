/*
 * Implements the fake reader's exchange: every call is logged in requests before it is answered,
 * by the card model when set, else by the next scripted reply, else with frame::kMalformed.
 */
#include "fake_reader.h"

#include <algorithm>

#include "frame_codec.h"

namespace pexan::test {

Bytes Request::body() const { return frame::make_body(0x00, command, data); }

int16_t FakeReader::exchange(uint8_t command, std::span<const uint8_t> request, std::span<uint8_t> answer,
                             std::size_t& received) {
    requests.push_back({command, Bytes(request.begin(), request.end()), answer.size()});
    Reply reply{frame::kMalformed, {}};
    if (card) {
        reply = card(requests.back());
    } else if (!script.empty()) {
        reply = script.front();
        script.pop_front();
    }
    // A failing reply returns its code alone, leaving answer and received untouched.
    if (reply.rc != 0) return reply.rc;
    // Like the link: an answer longer than the room is malformed, nothing copied.
    if (reply.data.size() > answer.size()) return frame::kMalformed;
    std::copy(reply.data.begin(), reply.data.end(), answer.begin());
    received = reply.data.size();
    return 0;
}

}  // namespace pexan::test
