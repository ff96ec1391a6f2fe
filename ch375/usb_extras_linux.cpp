// The Linux-only calls of ch375.h: the reason of a failed open, and the
// readers on the bus for the tools.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "ch375.h"
#include "usb_bus.h"
#include "usb_choice.h"

namespace {

// Copies at most size - 1 bytes and a closing NUL, but always returns the full length of the text,
// so a caller can pass a null buffer or size 0 to learn the length, and can spot a cut by a result
// of size or more. For example, "abcdef" into size 4 leaves "abc" and returns 6.
int32_t copy_text(const std::string& text, char* out, int32_t size) {
    if (out != nullptr && size > 0) {
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

// The text passes through printable first, then is cut to fit the fixed array with room for the
// NUL (N - 1 characters at most).
template <std::size_t N>
void fill(char (&field)[N], const std::string& text) {
    (void)copy_text(ch375::printable(text), field, static_cast<int32_t>(N));
}

// The serial number string, or the reason the device cannot be opened.
void ask(libusb_device* device, uint8_t serial_index, ch375_reader* entry) {
    // The handle is opened only to read the serial string and is closed before returning; when the
    // open fails, the reason goes into the entry's problem field instead.
    libusb_device_handle* handle = nullptr;
    const int rc = libusb_open(device, &handle);
    if (rc != 0) {
        fill(entry->problem, ch375::trouble_text(ch375::trouble_of(rc), ch375::libusb_words(rc)));
        return;
    }
    // The buffer starts zeroed and one byte less than its size is offered, so the text stays
    // NUL-terminated; a serial index of 0 means the device has no serial string, and nothing is
    // asked.
    unsigned char serial[64] = {};
    if (serial_index != 0 &&
        libusb_get_string_descriptor_ascii(handle, serial_index, serial, sizeof serial - 1) > 0)
        fill(entry->serial, reinterpret_cast<const char*>(serial));
    libusb_close(handle);
}

}  // namespace

extern "C" {

// Fills text with the reason the last open failed, with copy_text's rules for cutting and for the
// returned length.
CH375_API int32_t CH375_CALL ch375_open_failure(char* text, int32_t size) {
    return copy_text(ch375::last_open_failure(), text, size);
}

// Only PEXAN_USB_ID is read; the device argument is null, so readers at every address are listed.
// Returns -1 with the reason in failure when the id list is malformed or the bus cannot be opened.
CH375_API int32_t CH375_CALL ch375_list_readers(ch375_reader* readers, int32_t room, char* failure, int32_t failure_size) {
    std::string why;
    ch375::UsbChoice choice;
    if (!ch375::usb_choice_from(std::getenv("PEXAN_USB_ID"), nullptr, &choice, &why)) {
        copy_text(why, failure, failure_size);
        return -1;
    }
    ch375::UsbBus bus;
    if (!bus.open(&why)) {
        copy_text(why, failure, failure_size);
        return -1;
    }
    const auto found = bus.readers(choice);
    for (std::size_t i = 0; i < found.size() && readers != nullptr && i < static_cast<std::size_t>(room); ++i) {
        ch375_reader& entry = readers[i];
        // Cleared first, so serial and problem stay empty when ask leaves them untouched.
        entry = ch375_reader{};
        entry.bus = static_cast<uint8_t>(found[i].at.bus);
        entry.device = static_cast<uint8_t>(found[i].at.device);
        entry.vendor = found[i].id.vendor;
        entry.product = found[i].id.product;
        libusb_device_descriptor descriptor{};
        (void)libusb_get_device_descriptor(found[i].device, &descriptor);
        ask(found[i].device, descriptor.iSerialNumber, &entry);
    }
    copy_text("", failure, failure_size);
    // The count of every reader found, which can exceed room while only room entries were filled;
    // an empty failure text means success.
    return static_cast<int32_t>(found.size());
}

}  // extern "C"
