// What a way of reaching the device must provide. One backend per kind of
// device; the five exported calls only dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ch375 {

class Backend {
public:
    virtual ~Backend() = default;
    // Sends one packet; false on failure.
    virtual bool write(const uint8_t* data, std::size_t size, uint32_t timeout_ms) = 0;
    // Receives one packet of at most `capacity` bytes; its size, or -1 on
    // failure or time-out.
    virtual long read(uint8_t* data, std::size_t capacity, uint32_t timeout_ms) = 0;
};

// The simulated device named by CH375_SIM, or null when there is none.
std::unique_ptr<Backend> open_simulated_device();

// The first reader on the USB bus (PEXAN_USB_ID and PEXAN_USB_DEVICE narrow
// the choice), or null with a sentence for people in *failure.
std::unique_ptr<Backend> open_usb_device(std::string* failure);

// Why the last CH375OpenDevice failed; empty after a successful one.
std::string last_open_failure();

}  // namespace ch375
