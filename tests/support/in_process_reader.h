// The simulator's reader and card models answering the library's card layer
// in process: unit tests run the library's own card code against the one
// chip model, with no link, no process and no time-outs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "card.h"
#include "reader.h"
#include "transport.h"
#include "use_transport.h"

namespace pexan::test {

class InProcessReader final : public Transport {
public:
    struct Request {
        uint8_t command = 0;
        std::vector<uint8_t> data;  // the data part, type code first
    };
    struct Reply {
        int16_t rc = 0;  // 0, a reader status or a link code
        std::vector<uint8_t> data;
    };

    // A reader with the card `description` (as pexan-sim --card takes it)
    // in its slot; an empty description leaves the slot empty.
    explicit InProcessReader(const std::string& description);
    explicit InProcessReader(std::unique_ptr<sim::Card> card);

    int16_t exchange(uint8_t command, std::span<const uint8_t> request, std::span<uint8_t> answer,
                     std::size_t& received) override;

    // Powers the card down, as the reader's power-off command does.
    void power_off();

    sim::Reader& reader() { return reader_; }
    sim::Card& card() { return *reader_.card(); }

    // Every request the layer sent, in order, answered or not.
    std::vector<Request> requests;

    // When set, sees each request first: a reply to give instead of the
    // reader's (a lost answer, a refusal), or nullopt to pass it on.
    std::function<std::optional<Reply>(const Request&)> intercept;

private:
    sim::Reader reader_;
};

}  // namespace pexan::test
