/*
 * Maps libusb error codes to Trouble values and to text, and implements UsbBus. open makes a
 * private context and takes one snapshot of the device list. readers filters that snapshot through
 * wanted and sorts the result. The destructor frees the list, and it exits the context unless
 * release_context was called.
 */
#include "usb_bus.h"

#include <algorithm>

namespace ch375 {

// Only access, busy and no-device errors get a trouble of their own; every other code falls to
// Other.
Trouble trouble_of(int libusb_error) {
    switch (libusb_error) {
    case LIBUSB_ERROR_ACCESS: return Trouble::Access;
    case LIBUSB_ERROR_BUSY: return Trouble::Busy;
    case LIBUSB_ERROR_NO_DEVICE: return Trouble::Gone;
    default: return Trouble::Other;
    }
}

std::string libusb_words(int libusb_error) {
    return std::string(libusb_strerror(libusb_error)) + " (" + libusb_error_name(libusb_error) + ")";
}

UsbBus::~UsbBus() {
    // The 1 unreferences each listed device, so the UsbDevice pointers from readers hold no
    // reference of their own.
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
    if (context_ != nullptr && owns_context_) libusb_exit(context_);
}

bool UsbBus::open(std::string* failure) {
    // A context of its own per open: the reader found again after it was
    // unplugged, and nothing left behind by a close.
    if (int rc = libusb_init(&context_); rc != 0) {
        context_ = nullptr;
        *failure = std::string("USB cannot be used: ") + libusb_strerror(rc);
        return false;
    }
    if (const ssize_t count = libusb_get_device_list(context_, &list_); count < 0) {
        list_ = nullptr;
        *failure = std::string("the USB devices cannot be listed: ") + libusb_strerror(static_cast<int>(count));
        return false;
    }
    return true;
}

std::vector<UsbDevice> UsbBus::readers(const UsbChoice& choice) const {
    std::vector<UsbDevice> found;
    // The list ends with a null entry, and a failed open leaves list_ null, so the loop then
    // yields nothing.
    for (libusb_device** at = list_; at != nullptr && *at != nullptr; ++at) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(*at, &descriptor) != 0) continue;
        UsbDevice device{*at, {libusb_get_bus_number(*at), libusb_get_device_address(*at)},
                         {descriptor.idVendor, descriptor.idProduct}};
        if (wanted(choice, device.id, device.at)) found.push_back(device);
    }
    // Sorted by bus, then by device number, so 1:7 comes before 1:9, which comes before 2:3.
    std::sort(found.begin(), found.end(), [](const UsbDevice& a, const UsbDevice& b) {
        return a.at.bus != b.at.bus ? a.at.bus < b.at.bus : a.at.device < b.at.device;
    });
    return found;
}

}  // namespace ch375
