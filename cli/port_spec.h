// The reader given by --port: "usb", "COM<n>" (1-20) or a device path.
#pragma once

#include <cstdint>
#include <string>

namespace pexan::cli {

struct PortSpec {
    enum class Kind { Usb, Com, Path };
    Kind kind = Kind::Path;
    int16_t selector = 0;  // open_reader's selector for Usb and Com
    std::string path;      // for Path

    // "USB", "COM3", or the path, for messages.
    std::string label() const;
};

// Throws UsageError for an empty text or a COM number outside 1-20.
PortSpec parse_port(const std::string& text);

}  // namespace pexan::cli
