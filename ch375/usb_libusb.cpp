// Real readers through libusb: the first bulk IN and bulk OUT endpoints of
// the reader's interface carry one packet per call.
#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backend.h"
#include "usb_bus.h"
#include "usb_choice.h"

namespace ch375 {
namespace {

// libusb waits without limit on 0; the vendor's calls never do.
unsigned int transfer_timeout(uint32_t timeout_ms) { return timeout_ms == 0 ? 1u : timeout_ms; }

struct Endpoints {
    int interface_number = -1;
    uint8_t in = 0;
    uint8_t out = 0;
    uint16_t packet_size = 64;  // of the IN endpoint
};

// The first interface (first alternate setting) with a bulk endpoint each
// way; the endpoint numbers differ between firmware versions.
bool find_endpoints(libusb_device* device, Endpoints* found) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) return false;
    for (int i = 0; i < config->bNumInterfaces && found->interface_number < 0; ++i) {
        if (config->interface[i].num_altsetting < 1) continue;
        const libusb_interface_descriptor& setting = config->interface[i].altsetting[0];
        Endpoints e;
        for (int k = 0; k < setting.bNumEndpoints; ++k) {
            const libusb_endpoint_descriptor& ep = setting.endpoint[k];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                if (e.in == 0) {
                    e.in = ep.bEndpointAddress;
                    e.packet_size = static_cast<uint16_t>(ep.wMaxPacketSize & 0x7FF);
                }
            } else if (e.out == 0) {
                e.out = ep.bEndpointAddress;
            }
        }
        if (e.in != 0 && e.out != 0) {
            e.interface_number = setting.bInterfaceNumber;
            if (e.packet_size == 0) e.packet_size = 64;
            *found = e;
        }
    }
    libusb_free_config_descriptor(config);
    return found->interface_number >= 0;
}

class LibusbDevice final : public Backend {
public:
    LibusbDevice(libusb_context* context, libusb_device_handle* handle, const Endpoints& endpoints, bool reattach)
        : context_(context), handle_(handle), endpoints_(endpoints), reattach_(reattach) {}

    ~LibusbDevice() override {
        (void)libusb_release_interface(handle_, endpoints_.interface_number);
        if (reattach_ && !gone_) (void)libusb_attach_kernel_driver(handle_, endpoints_.interface_number);
        libusb_close(handle_);
        libusb_exit(context_);
    }

    bool write(const uint8_t* data, std::size_t size, uint32_t timeout_ms) override {
        if (gone_ || size > 0x7FFFFFFF) return false;
        int sent = 0;
        const int rc = libusb_bulk_transfer(handle_, endpoints_.out, const_cast<uint8_t*>(data), static_cast<int>(size),
                                            &sent, transfer_timeout(timeout_ms));
        if (rc == 0 && sent == static_cast<int>(size)) return true;
        settle(rc, endpoints_.out);
        return false;
    }

    long read(uint8_t* data, std::size_t capacity, uint32_t timeout_ms) override {
        if (gone_ || capacity > 0x10000) return -1;
        // Whole packets are asked for: a packet longer than the room would
        // otherwise be a babble error. What does not fit is cut, as the
        // socket device does, and never reaches past the caller's room.
        const std::size_t packet = endpoints_.packet_size;
        buffer_.resize((capacity + packet - 1) / packet * packet);
        int received = 0;
        const int rc = libusb_bulk_transfer(handle_, endpoints_.in, buffer_.data(), static_cast<int>(buffer_.size()),
                                            &received, transfer_timeout(timeout_ms));
        if (rc != 0) {
            settle(rc, endpoints_.in);
            return -1;
        }
        const std::size_t size = std::min(static_cast<std::size_t>(received), capacity);
        std::memcpy(data, buffer_.data(), size);
        return static_cast<long>(size);
    }

private:
    void settle(int rc, uint8_t endpoint) {
        // A stalled endpoint stays halted until the host clears it; cleared
        // here, the next exchange can go through.
        if (rc == LIBUSB_ERROR_PIPE) (void)libusb_clear_halt(handle_, endpoint);
        if (rc == LIBUSB_ERROR_NO_DEVICE) gone_ = true;
    }

    libusb_context* context_;
    libusb_device_handle* handle_;
    Endpoints endpoints_;
    bool reattach_;
    bool gone_ = false;
    std::vector<uint8_t> buffer_;
};

// Opens, detaches a bound kernel driver and claims the interface; null
// with the reason otherwise.
std::unique_ptr<Backend> open_one(libusb_context* context, const UsbDevice& found, std::string* failure) {
    Endpoints endpoints;
    if (!find_endpoints(found.device, &endpoints)) {
        *failure = cannot_open_text(found.at, Trouble::NoEndpoints);
        return nullptr;
    }
    libusb_device_handle* handle = nullptr;
    if (int rc = libusb_open(found.device, &handle); rc != 0) {
        *failure = cannot_open_text(found.at, trouble_of(rc), libusb_words(rc));
        return nullptr;
    }
    bool detached = false;
    if (libusb_kernel_driver_active(handle, endpoints.interface_number) == 1) {
        if (int rc = libusb_detach_kernel_driver(handle, endpoints.interface_number); rc != 0) {
            *failure = cannot_open_text(found.at, rc == LIBUSB_ERROR_ACCESS ? Trouble::Access : Trouble::Busy);
            libusb_close(handle);
            return nullptr;
        }
        detached = true;
    }
    if (int rc = libusb_claim_interface(handle, endpoints.interface_number); rc != 0) {
        *failure = cannot_open_text(found.at, trouble_of(rc), libusb_words(rc));
        if (detached) (void)libusb_attach_kernel_driver(handle, endpoints.interface_number);
        libusb_close(handle);
        return nullptr;
    }
    return std::make_unique<LibusbDevice>(context, handle, endpoints, detached);
}

}  // namespace

std::unique_ptr<Backend> open_usb_device(std::string* failure) {
    UsbChoice choice;
    if (!usb_choice_from(std::getenv("PEXAN_USB_ID"), std::getenv("PEXAN_USB_DEVICE"), &choice, failure)) return nullptr;
    UsbBus bus;
    if (!bus.open(failure)) return nullptr;
    const std::vector<UsbDevice> readers = bus.readers(choice);
    if (readers.empty()) {
        *failure = no_reader_text(choice);
        return nullptr;
    }
    // Index 0 is the first reader that opens; the first one's reason is
    // told when none does.
    std::string first_failure;
    for (const UsbDevice& reader : readers) {
        std::string why;
        if (auto device = open_one(bus.context(), reader, &why)) {
            bus.release_context();  // the device owns it from now on
            return device;
        }
        if (first_failure.empty()) first_failure = why;
    }
    *failure = first_failure;
    return nullptr;
}

}  // namespace ch375
