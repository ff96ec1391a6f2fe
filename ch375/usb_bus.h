// One look at the USB bus through libusb: its own context and the devices
// it saw, released together.
#pragma once

#include <libusb.h>

#include <string>
#include <vector>

#include "usb_choice.h"

namespace ch375 {

struct UsbDevice {
    libusb_device* device = nullptr;
    UsbAddress at;
    UsbId id;
};

// A libusb error as a trouble a person can act on, and in libusb's words.
Trouble trouble_of(int libusb_error);
std::string libusb_words(int libusb_error);

class UsbBus {
public:
    UsbBus() = default;
    ~UsbBus();
    UsbBus(const UsbBus&) = delete;
    UsbBus& operator=(const UsbBus&) = delete;

    // False, with a sentence in *failure, when USB cannot be used at all.
    bool open(std::string* failure);

    // The devices the choice wants, by bus and device number.
    std::vector<UsbDevice> readers(const UsbChoice& choice) const;

    libusb_context* context() const { return context_; }
    // The context now belongs to whoever holds an open device of it.
    void release_context() { owns_context_ = false; }

private:
    libusb_context* context_ = nullptr;
    libusb_device** list_ = nullptr;
    bool owns_context_ = true;
};

}  // namespace ch375
