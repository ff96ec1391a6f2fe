/*
 * Sends card requests to the Transport installed through set_card_transport, or else to a
 * function-local LinkTransport that forwards them to link_exchange. Each card_transport() call
 * reads `installed` anew.
 */
#include "transport.h"

#include "frame_codec.h"
#include "link.h"
#include "pexan.h"

namespace pexan {
namespace {

class LinkTransport final : public Transport {
public:
    int16_t exchange(uint8_t command, std::span<const uint8_t> request, std::span<uint8_t> answer,
                     std::size_t& received) override {
        // The frame's length byte cannot say more; the card requests stay far below.
        if (request.size() > frame::kMaxRequestData) return PEXAN_E_RANGE;
        // The cast cannot truncate, since the size check above bounds it.
        return link_exchange(command, static_cast<uint8_t>(request.size()), request.data(), answer.data(),
                             answer.size(), &received);
    }
};

// Not owned; an installed object must outlive its use until nullptr is set.
Transport* installed = nullptr;

}  // namespace

Transport& link_transport() {
    static LinkTransport transport;
    return transport;
}

Transport& card_transport() { return installed ? *installed : link_transport(); }

void set_card_transport(Transport* transport) { installed = transport; }

int16_t exchange_discard(Transport& transport, uint8_t command, std::span<const uint8_t> request) {
    uint8_t scratch[kMaxAnswerData];
    std::size_t received = 0;
    return transport.exchange(command, request, scratch, received);
}

}  // namespace pexan
