// How a test reaches the simulated reader: its serial side, or its USB side
// through the CH375 stand-in's socket backend or its libusb backend.
#pragma once

#include <ostream>

namespace pexan::test {

enum class Link { Serial, Usb, Libusb };

// "Serial", "Usb", "Libusb": test names hold it, and a case runs under
// umockdev's preload when its name holds "Libusb".
inline const char* link_name(Link link) {
    switch (link) {
    case Link::Serial: return "Serial";
    case Link::Usb: return "Usb";
    case Link::Libusb: return "Libusb";
    }
    return "?";
}

inline void PrintTo(Link link, std::ostream* os) { *os << link_name(link); }

}  // namespace pexan::test
