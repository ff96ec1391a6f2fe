// A reader stand-in for the card layer: records every request and answers
// from a script or from a card model.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "transport.h"
#include "use_transport.h"

namespace pexan::test {

using Bytes = std::vector<uint8_t>;

struct Request {
    uint8_t command = 0;
    Bytes data;            // the data part; its size is the frame's length byte
    std::size_t room = 0;  // answer room the layer offered
    Bytes body() const;    // the request body as the link frames it
};

struct Reply {
    int16_t rc = 0;  // 0, a reader status or a link code
    Bytes data;
};

class FakeReader : public Transport {
public:
    // Answers in order; once they run out every exchange fails with -3, as
    // with no reader.
    std::deque<Reply> script;
    // When set, answers every request instead of the script.
    std::function<Reply(const Request&)> card;

    std::vector<Request> requests;

    int16_t exchange(uint8_t command, std::span<const uint8_t> request, std::span<uint8_t> answer,
                     std::size_t& received) override;

    // Adds a success answer carrying `data`.
    void answer(Bytes data = {}) { script.push_back({0, std::move(data)}); }
    void fail(int16_t rc) { script.push_back({rc, {}}); }
};

// A 16-bit field high byte first, as in the card requests.
inline uint16_t be16(const Bytes& data, std::size_t at) {
    return static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
}

}  // namespace pexan::test
