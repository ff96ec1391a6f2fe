/*
 * Prepares the simulator's USB side for one test: the socket backend only sets CH375_SIM to the
 * simulator's socket, while the libusb backend gives ScopedEnv the name alone and plugs one
 * default-shaped emulated device.
 */
#include "usb_access.h"

#include <stdexcept>

namespace pexan::test {

const char* backend_name(UsbBackend backend) { return backend == UsbBackend::Socket ? "Socket" : "Libusb"; }

UsbAccess::UsbAccess(UsbBackend backend, const std::string& sim_socket) : backend_(backend) {
    if (backend == UsbBackend::Socket) {
        env_ = std::make_unique<ScopedEnv>("CH375_SIM", sim_socket);
        return;
    }
    env_ = std::make_unique<ScopedEnv>("CH375_SIM");
    bus_ = std::make_unique<UsbTestbed>();
    device_ = bus_->plug(UsbDeviceShape{}, sim_socket);
}

void UsbAccess::replug() {
    // The emulated device comes back under a new number, so device_ is updated.
    if (bus_) device_ = bus_->replug(device_);
}

UsbTestbed& UsbAccess::bus() {
    if (!bus_) throw std::logic_error("no emulated USB bus on the socket backend");
    return *bus_;
}

}  // namespace pexan::test
