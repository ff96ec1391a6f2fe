// Which USB devices count as readers, and the sentences that tell a person
// why none could be opened. Pure logic, apart from the USB library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ch375 {

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool operator==(const UsbId&) const = default;
};

struct UsbAddress {
    int bus = 0;
    int device = 0;
    bool operator==(const UsbAddress&) const = default;
};

// The reader's ids: its own, and the chip's built-in firmware mode.
const std::vector<UsbId>& default_usb_ids();

// "vvvv:pppp[,vvvv:pppp...]", hex, 1 to 4 digits each, spaces allowed
// around the commas; nullopt when anything else is in the text.
std::optional<std::vector<UsbId>> parse_usb_ids(std::string_view text);

// "BUS:DEVICE" in decimal as lsusb and /dev/bus/usb show them (leading
// zeros allowed): bus 1-255, device 1-127; nullopt otherwise.
std::optional<UsbAddress> parse_usb_address(std::string_view text);

// The readers looked for, and the one asked for when a device is named.
struct UsbChoice {
    std::vector<UsbId> ids;
    std::optional<UsbAddress> address;
};

// The choice from the values of PEXAN_USB_ID and PEXAN_USB_DEVICE (null or
// empty: the defaults, any reader). False, with a sentence in *error, when
// a value is malformed: a typo must not quietly open another device.
bool usb_choice_from(const char* ids_value, const char* device_value, UsbChoice* choice, std::string* error);

bool wanted(const UsbChoice& choice, UsbId id, UsbAddress at);

std::string id_text(UsbId id);                      // "4348:5537"
std::string ids_text(const std::vector<UsbId>& ids);  // "4348:5537, 1A86:5537"

// "no USB reader found (looked for ...)", or "no USB reader at bus 1
// device 9 (looked for ...)" when one was named.
std::string no_reader_text(const UsbChoice& choice);

// Why a reader that was found cannot be used.
enum class Trouble { Access, Busy, Gone, NoEndpoints, Other };

// What a person can do about it; `detail` is the USB library's word for
// Trouble::Other.
std::string trouble_text(Trouble trouble, std::string_view detail = {});

// "the USB reader at bus 1 device 7 cannot be opened: <trouble_text>".
std::string cannot_open_text(UsbAddress at, Trouble trouble, std::string_view detail = {});

// A device's string descriptor is outside input: control characters and
// anything beyond ASCII become '?', so that it cannot act on a terminal.
std::string printable(std::string_view text);

}  // namespace ch375
