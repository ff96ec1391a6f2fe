/*
 * Parses PEXAN_USB_ID and PEXAN_USB_DEVICE into a UsbChoice, tests devices against it, and builds
 * the sentences shown to people. usb_choice_from starts from the two default ids and no address.
 * It replaces each part only when its variable is non-empty and valid. The error texts echo those
 * variables only through printable.
 */
#include "usb_choice.h"

#include <cstdio>

namespace ch375 {
namespace {

// Only spaces and tabs at the ends of an item are trimmed, so "4348 : 5537" is still refused at
// its inner spaces.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Accepts one to four hex digits of either case, so the value stays below 0x10000. For example,
// "1a86" gives 0x1A86 and "12345" is refused.
std::optional<uint16_t> parse_hex16(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<uint16_t>(value);
}

// At most three digits, so the value stays below 1000 before the range check. For example, "007"
// passes as 7 for the device range, while "0" fails it.
std::optional<int> parse_decimal(std::string_view text, int low, int high) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::string where_text(UsbAddress at) {
    return "bus " + std::to_string(at.bus) + " device " + std::to_string(at.device);
}

}  // namespace

const std::vector<UsbId>& default_usb_ids() {
    static const std::vector<UsbId> ids{{0x4348, 0x5537}, {0x1A86, 0x5537}};
    return ids;
}

// Every comma-separated item must be vendor:product in hex, and one bad item rejects the whole
// list. A trailing comma, as in "4348:5537,", leaves an empty item with no colon, so that fails
// too.
std::optional<std::vector<UsbId>> parse_usb_ids(std::string_view text) {
    std::vector<UsbId> ids;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = trim(text.substr(0, comma));
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const auto vendor = parse_hex16(item.substr(0, colon));
        const auto product = parse_hex16(item.substr(colon + 1));
        if (!vendor || !product) return std::nullopt;
        ids.push_back({*vendor, *product});
        if (comma == std::string_view::npos) return ids;
        text.remove_prefix(comma + 1);
    }
}

std::optional<UsbAddress> parse_usb_address(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // Bus 1 to 255 and device 1 to 127; "1:7" gives bus 1, device 7.
    const auto bus = parse_decimal(text.substr(0, colon), 1, 255);
    const auto device = parse_decimal(text.substr(colon + 1), 1, 127);
    if (!bus || !device) return std::nullopt;
    return UsbAddress{*bus, *device};
}

bool usb_choice_from(const char* ids_value, const char* device_value, UsbChoice* choice, std::string* error) {
    // Defaults are set first, so an unset or empty variable keeps them and a caller's earlier
    // choice never survives.
    choice->ids = default_usb_ids();
    choice->address.reset();
    if (ids_value != nullptr && *ids_value != '\0') {
        const auto ids = parse_usb_ids(ids_value);
        if (!ids) {
            *error = std::string("PEXAN_USB_ID=\"") + printable(ids_value) +
                     "\" is not a list of vendor:product ids in hex (for example 4348:5537,1A86:5537)";
            return false;
        }
        choice->ids = *ids;
    }
    if (device_value != nullptr && *device_value != '\0') {
        const auto address = parse_usb_address(device_value);
        if (!address) {
            *error = std::string("PEXAN_USB_DEVICE=\"") + printable(device_value) +
                     "\" is not BUS:DEVICE (for example 1:7, as lsusb shows them)";
            // On this failure, *choice may already hold the ids parsed from PEXAN_USB_ID.
            return false;
        }
        choice->address = address;
    }
    return true;
}

bool wanted(const UsbChoice& choice, UsbId id, UsbAddress at) {
    // A set address must match exactly, and the id must still be in the list, so PEXAN_USB_DEVICE
    // alone cannot select a device with other ids.
    if (choice.address && !(*choice.address == at)) return false;
    for (const UsbId& candidate : choice.ids)
        if (candidate == id) return true;
    return false;
}

std::string id_text(UsbId id) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(id.vendor), static_cast<unsigned>(id.product));
    return text;
}

std::string ids_text(const std::vector<UsbId>& ids) {
    std::string out;
    for (const UsbId& id : ids) {
        if (!out.empty()) out += ", ";
        out += id_text(id);
    }
    return out;
}

std::string no_reader_text(const UsbChoice& choice) {
    // With the defaults and no address, this yields "no USB reader found (looked for 4348:5537,
    // 1A86:5537)".
    const std::string looked = " (looked for " + ids_text(choice.ids) + ")";
    if (choice.address) return "no USB reader at " + where_text(*choice.address) + looked;
    return "no USB reader found" + looked;
}

std::string trouble_text(Trouble trouble, std::string_view detail) {
    switch (trouble) {
    case Trouble::Access: return "permission denied; install the udev rule (see README)";
    case Trouble::Busy: return "it is in use by another program";
    case Trouble::Gone: return "it was unplugged";
    case Trouble::NoEndpoints: return "it has no bulk IN and OUT endpoints";
    case Trouble::Other: break;
    }
    return detail.empty() ? std::string("the USB library failed") : std::string(detail);
}

std::string cannot_open_text(UsbAddress at, Trouble trouble, std::string_view detail) {
    return "the USB reader at " + where_text(at) + " cannot be opened: " + trouble_text(trouble, detail);
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte outside 0x20 to 0x7E, including every byte of a UTF-8 character, becomes one
        // '?'.
        out += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return out;
}

}  // namespace ch375
