/*
 * Turns the --port text into a PortSpec and back into a label for messages. parse_port tries, in
 * order, the bare usb words, a usb:BUS:DEV address, a COM name, and finally takes any other text
 * as a device path. Apart from empty text, only the usb: and COM branches can reject input.
 */
#include "port_spec.h"

#include "failures.h"
#include "pexan.h"
#include "usb_choice.h"

namespace pexan::cli {

namespace {

bool starts_with_com(const std::string& text) {
    return text.size() > 3 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'O' || text[1] == 'o') &&
           (text[2] == 'M' || text[2] == 'm');
}

}  // namespace

std::string PortSpec::label() const {
    switch (kind) {
    case Kind::Usb: return path.empty() ? "USB" : "USB " + path;
    // selector holds the COM number minus one, so selector 2 prints as COM3.
    case Kind::Com: return "COM" + std::to_string(selector + 1);
    case Kind::Path: return path;
    }
    return path;
}

PortSpec parse_port(const std::string& text) {
    if (text.empty()) throw UsageError("--port is empty; give a device path, COM<n> or usb");
    PortSpec port;
    // Only the all-lower and all-upper spellings match; a mix such as "Usb" falls through to a
    // device path.
    if (text == "usb" || text == "USB") {
        port.kind = PortSpec::Kind::Usb;
        port.selector = PEXAN_PORT_USB;
        return port;
    }
    if (text.rfind("usb:", 0) == 0 || text.rfind("USB:", 0) == 0) {
        const auto address = ch375::parse_usb_address(text.substr(4));
        if (!address)
            throw UsageError("--port " + text + " is not usb:BUS:DEV (bus and device numbers as 'pexan ports' shows them)");
        port.kind = PortSpec::Kind::Usb;
        port.selector = PEXAN_PORT_USB;
        // The parsed bus and device numbers are stored back in decimal as "BUS:DEV", the form that
        // label shows.
        port.path = std::to_string(address->bus) + ":" + std::to_string(address->device);
        return port;
    }
    // Needs at least one character after "COM", in any letter case. A text containing '/' is a
    // path even if it starts this way, and "COM" alone also becomes a path.
    if (starts_with_com(text) && text.find('/') == std::string::npos) {
        int number = 0;
        for (std::size_t i = 3; i < text.size(); ++i) {
            // Stops once the running number passes 100, so a long digit string cannot overflow
            // int; leading zeros are allowed, so "COM003" parses as 3.
            if (text[i] < '0' || text[i] > '9' || number > 100)
                throw UsageError("--port " + text + " is not COM1 to COM20");
            number = number * 10 + (text[i] - '0');
        }
        if (number < 1 || number > 20) throw UsageError("--port " + text + " is not COM1 to COM20");
        port.kind = PortSpec::Kind::Com;
        // Stored zero-based; for example, COM1 becomes selector 0.
        port.selector = static_cast<int16_t>(number - 1);
        return port;
    }
    port.kind = PortSpec::Kind::Path;
    port.path = text;
    return port;
}

}  // namespace pexan::cli
