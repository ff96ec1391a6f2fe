// Puts a transport in place for the library's exports while it lives.
#pragma once

#include "transport.h"

namespace pexan::test {

class UseTransport {
public:
    explicit UseTransport(Transport& t) { set_card_transport(&t); }
    ~UseTransport() { set_card_transport(nullptr); }
    UseTransport(const UseTransport&) = delete;
    UseTransport& operator=(const UseTransport&) = delete;
};

}  // namespace pexan::test
