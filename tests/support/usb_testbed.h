// A USB bus emulated with umockdev, for the libusb path of the CH375
// stand-in: devices in a testbed (sysfs and /dev/bus/usb) whose usbfs
// requests are answered here, URB by URB, as the kernel would. A reader's
// bulk endpoints carry its packets to and from a simulator's USB socket, so
// the same reader and card models answer as over the socket backend.
//
// The process must run under umockdev's preload (LD_PRELOAD=
// libumockdev-preload.so.0, after the sanitizer's run time in a sanitized
// build); CTest does that for test names containing "Libusb".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pexan::test {

struct UsbDeviceShape {
    uint16_t vendor = 0x4348;
    uint16_t product = 0x5537;
    uint8_t bulk_in = 0x82;   // an interrupt IN endpoint 0x81 comes first
    uint8_t bulk_out = 0x02;
    uint16_t packet_size = 64;
    std::string serial;  // the serial number string; "" for none
};

class UsbTestbed {
public:
    // Throws std::runtime_error when not under umockdev's preload. A device
    // still open when the testbed goes can no longer answer: close first.
    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // Plugs a device into bus 1 and returns its device number. With a
    // simulator's USB socket its bulk endpoints lead to that reader; a
    // device without one never answers and stalls what is sent to it.
    int plug(const UsbDeviceShape& shape, const std::string& sim_socket = "");
    // Takes a device off the bus: pending transfers end, requests fail.
    void unplug(int device);
    // Unplugged if it was not yet, and plugged in again to the simulator it
    // had; a re-plugged device gets a new number, as on a real bus.
    int replug(int device);

    // The next transfer on the bulk IN (or OUT) endpoint stalls, and the
    // endpoint stays halted until the host clears it. A stalled IN endpoint
    // loses the answer the reader had for that request.
    void stall_next(int device, bool in);
    // A kernel driver holds the interface until the host detaches it.
    void bind_driver(int device);
    // Opening the device node is refused (see AnotherUser).
    void deny_access(int device);

    // What the host did to a device, in order: "open", "claim", "release",
    // "detach", "attach", "clear-halt 82", ... and "unplugged" when the
    // simulator hung up.
    std::vector<std::string> events(int device) const;

    std::string bus_path(int device) const;  // "/dev/bus/usb/001/007"

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// While it lives, file permissions are checked for this thread as for user
// nobody: root passes every mode check, so a refused device node needs it.
class AnotherUser {
public:
    AnotherUser();
    ~AnotherUser();
    AnotherUser(const AnotherUser&) = delete;
    AnotherUser& operator=(const AnotherUser&) = delete;

private:
    unsigned int old_ = 0;
    bool changed_ = false;
};

}  // namespace pexan::test
