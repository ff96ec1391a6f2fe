// The USB readers on the bus, and pointing the library at one of them.
#pragma once

#include <string>
#include <vector>

#include "port_spec.h"

namespace pexan::cli {

struct UsbReader {
    std::string address;  // "BUS:DEV", as --port usb:BUS:DEV takes it
    std::string id;       // "4348:5537"
    std::string serial;   // "" when it has none or cannot be asked
    std::string problem;  // "" when it can be opened, else why not
};

// The readers our USB library sees; throws Failure when USB cannot be used.
std::vector<UsbReader> list_usb_readers();

// The library opens "device 0", the first reader; usb:BUS:DEV names the
// one through PEXAN_USB_DEVICE for this process, plain usb clears it.
void aim_at_usb_reader(const PortSpec& port);

}  // namespace pexan::cli
