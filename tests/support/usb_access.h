// The simulator's USB side as the library reaches it: over the CH375
// stand-in's socket backend, or over its libusb backend through a device
// that umockdev emulates (see usb_testbed.h).
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "sim_process.h"
#include "usb_testbed.h"

namespace pexan::test {

enum class UsbBackend { Socket, Libusb };

const char* backend_name(UsbBackend backend);  // "Socket", "Libusb"
inline void PrintTo(UsbBackend backend, std::ostream* os) { *os << backend_name(backend); }

class UsbAccess {
public:
    UsbAccess(UsbBackend backend, const std::string& sim_socket);

    // Back on the bus after the simulator dropped the host: a socket is
    // simply taken again; an emulated device leaves the bus and comes back.
    void replug();

    UsbBackend backend() const { return backend_; }
    UsbTestbed& bus();       // Libusb only
    int device() const { return device_; }

private:
    UsbBackend backend_;
    std::unique_ptr<ScopedEnv> env_;
    std::unique_ptr<UsbTestbed> bus_;
    int device_ = 0;
};

}  // namespace pexan::test
