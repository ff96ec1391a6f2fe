// Where card requests go. The card layer talks to the reader only through
// a Transport, so that requests can be recorded and answers scripted in
// unit tests; the library's own transport is the frame link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pexan {

class Transport {
public:
    virtual ~Transport() = default;

    // One exchange: sends `command` with the data part `request`, then
    // receives the answer. On 0 the answer's data bytes are at the start of
    // `answer` and `received` holds their number; an answer with more data
    // than `answer` has room for is malformed (-3). On any other result
    // (reader status 1-255 or a link code) `answer` is untouched.
    virtual int16_t exchange(uint8_t command, std::span<const uint8_t> request, std::span<uint8_t> answer,
                             std::size_t& received) = 0;
};

// The frame link on the library's one connection.
Transport& link_transport();

// The transport the exports use: the link unless another was installed.
Transport& card_transport();

// Installs `transport` for the exports; nullptr puts the link back.
void set_card_transport(Transport* transport);

// One exchange whose answer data is not used (received into scratch room
// for the largest answer the link delivers).
int16_t exchange_discard(Transport& transport, uint8_t command, std::span<const uint8_t> request);

}  // namespace pexan
