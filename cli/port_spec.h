// The reader given by --port: "usb" (the first USB reader), "usb:BUS:DEV"
// (that one), "COM<n>" (1-20) or a device path.
#pragma once

#include <cstdint>
#include <string>

namespace pexan::cli {

struct PortSpec {
    enum class Kind { Usb, Com, Path };
    Kind kind = Kind::Path;
    int16_t selector = 0;  // open_reader's selector for Usb and Com
    std::string path;      // for Path; for Usb "BUS:DEV" when one is named

    // "USB", "USB 1:7", "COM3", or the path, for messages.
    std::string label() const;
};

// Throws UsageError for an empty text, a COM number outside 1-20 or a
// malformed usb:BUS:DEV.
PortSpec parse_port(const std::string& text);

}  // namespace pexan::cli
