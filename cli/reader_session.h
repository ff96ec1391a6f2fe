// The one reader connection of a command: opened on construction, closed on
// destruction.
#pragma once

#include <cstdint>
#include <string>

#include "port_spec.h"

namespace pexan::cli {

class ReaderSession {
public:
    // Throws Failure when the port or USB device cannot be opened.
    ReaderSession(const PortSpec& port, int32_t baud);
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    const PortSpec& port() const { return port_; }

private:
    PortSpec port_;
};

// The card exports fold every cause into one code; after such a failure
// this asks the reader whether a card is in the slot at all and returns
// "; there is no card in the reader" when it says so, else "".
std::string no_card_hint();

}  // namespace pexan::cli
