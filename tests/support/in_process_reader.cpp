/*
 * Serves the library's Transport calls from an in-process simulated reader. Each exchange is
 * logged, offered to the intercept hook, then given to the reader model, and its reply is checked
 * against the caller's buffer as a link answer would be.
 */
#include "in_process_reader.h"

#include <algorithm>
#include <stdexcept>

#include "frame_codec.h"

namespace pexan::test {

InProcessReader::InProcessReader(const std::string& description) {
    if (description.empty()) return;
    std::string error;
    auto card = sim::make_card(description, &error);
    // A description the simulator cannot parse throws with its error text instead of leaving the
    // slot empty.
    if (!card) throw std::invalid_argument("card \"" + description + "\": " + error);
    reader_.insert(std::move(card));
}

InProcessReader::InProcessReader(std::unique_ptr<sim::Card> card) { reader_.insert(std::move(card)); }

int16_t InProcessReader::exchange(uint8_t command, std::span<const uint8_t> request, std::span<uint8_t> answer,
                                  std::size_t& received) {
    requests.push_back({command, std::vector<uint8_t>(request.begin(), request.end())});
    // The request is logged before the hook runs, so intercepted requests appear in requests too.
    std::optional<Reply> reply = intercept ? intercept(requests.back()) : std::nullopt;
    if (!reply) {
        sim::Answer from_reader = reader_.handle(command, request);
        reply = Reply{from_reader.status, std::move(from_reader.data)};
    }
    // A nonzero code leaves answer and received untouched.
    if (reply->rc != 0) return reply->rc;
    // As on the link: an answer longer than the room is malformed, nothing copied.
    if (reply->data.size() > answer.size()) return frame::kMalformed;
    std::copy(reply->data.begin(), reply->data.end(), answer.begin());
    received = reply->data.size();
    return 0;
}

void InProcessReader::power_off() { (void)reader_.handle(0x72, {}); }

}  // namespace pexan::test
