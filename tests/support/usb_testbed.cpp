/*
 * Emulates usbfs devices under umockdev. Each plugged Device gets a testbed node and a sysfs
 * record, and each ioctl on that node reaches Impl::handle under one mutex, which dispatches to
 * submit, reap and discard. Bulk OUT URBs go out at once as one message on the simulator's socket.
 * IN URBs wait in flying until pump splits what the socket delivered into packets and fills them,
 * moving each one into done for the next reap. Control URBs answer only string descriptor
 * requests. take_off ends pending transfers when the simulator hangs up or the device is
 * unplugged.
 */
#include "usb_testbed.h"

#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <linux/usbdevice_fs.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pexan::test {

namespace {

// How long, in milliseconds, a reap with only in-flight IN transfers polls the simulator socket
// before giving up.
constexpr int kAnswerWaitMs = 2;
// The uid that AnotherUser switches the file-system uid to, and that deny_access hands the testbed
// root to.
constexpr uid_t kNobody = 65534;  // a reap with a transfer pending waits this long for the reader

// Lower-case hex, two digits per byte, high nibble first: {0xA5, 0x1F} gives "a51f"; used for the
// H: descriptors line of a device record.
std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Little-endian, low byte first: 0x0110 appends 0x10 then 0x01.
void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Device and configuration descriptors: one vendor-class interface with an
// interrupt IN endpoint and the two bulk endpoints.
std::vector<uint8_t> descriptors(const UsbDeviceShape& shape) {
    std::vector<uint8_t> d{18, 1};
    put16(d, 0x0110);                // USB 1.1
    d.insert(d.end(), {0xFF, 0, 0, 8});
    put16(d, shape.vendor);
    put16(d, shape.product);
    put16(d, 0x0100);
    d.insert(d.end(), {0, 0, static_cast<uint8_t>(shape.serial.empty() ? 0 : 3), 1});
    d.insert(d.end(), {9, 2});
    // Total length of the configuration: a 9-byte configuration, a 9-byte interface and three
    // 7-byte endpoints, 39 bytes.
    put16(d, 9 + 9 + 3 * 7);
    d.insert(d.end(), {1, 1, 0, 0x80, 50});
    d.insert(d.end(), {9, 4, 0, 0, 3, 0xFF, 0, 0, 0});
    d.insert(d.end(), {7, 5, 0x81, 3});  // interrupt IN: not a data endpoint
    put16(d, 8);
    d.push_back(1);
    // Both bulk endpoints report the shape's packet_size, the same size pump uses to split answers
    // into packets.
    for (uint8_t ep : {shape.bulk_in, shape.bulk_out}) {
        d.insert(d.end(), {7, 5, ep, 2});
        put16(d, shape.packet_size);
        d.push_back(0);
    }
    return d;
}

// Holds one reference on the umockdev data of a submitted URB; submit takes it, reap or the
// destructor drops it, and in between the Urb sits in flying or in done.
struct Urb {
    UMockdevIoctlData* data = nullptr;  // our reference
    usbdevfs_urb* urb() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
};

// One emulated device; its entry stays in the map after unplug, so its events stay readable and
// the destructor still releases its URBs.
struct Device {
    int number = 0;
    UsbDeviceShape shape;
    std::string sim_socket;
    std::string syspath;
    std::string devnode;
    // Connection to the simulator's USB socket; -1 when none was given or after take_off, and then
    // IN and OUT transfers fail with -EPIPE.
    int sim_fd = -1;
    bool removed = false;  // off the bus
    bool driver_bound = false;
    // Set by a stall and kept until CLEAR_HALT for that direction; stall_in and stall_out only arm
    // the next transfer.
    bool halted_in = false, halted_out = false;
    bool stall_in = false, stall_out = false;
    // Set when an IN stall found no buffered packets: the next whole message from the socket is
    // thrown away as the lost answer.
    bool drop_answer = false;
    std::deque<std::vector<uint8_t>> packets;  // IN packets waiting in the device
    std::deque<Urb> flying;                    // submitted IN transfers
    std::deque<Urb> done;                      // completed, not yet reaped
    std::vector<std::string> events;
};

}  // namespace

// State shared by umockdev's handler thread and the test thread; lock guards devices and
// next_number, and handle and connected take it on entry.
struct UsbTestbed::Impl {
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::string root;
    mutable std::mutex lock;
    std::map<int, Device> devices;
    int next_number = 7;

    // Matches the node umockdev reports for a client against each devnode; a replugged device has
    // a new number and so a new node, leaving old clients on the removed entry.
    Device* by_node(const char* node) {
        for (auto& [number, device] : devices)
            if (device.devnode == node) return &device;
        return nullptr;
    }

    // Throws for an unknown number; events and bus_path look up directly so that they can return
    // empty instead.
    Device& get(int number) {
        auto it = devices.find(number);
        if (it == devices.end()) throw std::runtime_error("no emulated USB device " + std::to_string(number));
        return it->second;
    }

    // Ends every transfer: the device is gone.
    static void take_off(Device& d) {
        // Closing the socket first stops pump from reading; each in-flight IN URB then moves to
        // done with -ESHUTDOWN and no data, so a reap returns it rather than finding nothing.
        d.removed = true;
        if (d.sim_fd >= 0) ::close(d.sim_fd);
        d.sim_fd = -1;
        while (!d.flying.empty()) {
            d.flying.front().urb()->status = -ESHUTDOWN;
            d.flying.front().urb()->actual_length = 0;
            d.done.push_back(d.flying.front());
            d.flying.pop_front();
        }
    }

    // Takes what the reader has sent and completes the IN transfers it fills.
    static void pump(Device& d) {
        // Drains every message waiting on the socket without blocking; a failed recv, such as
        // having no more data, ends the draining, while a zero-length read means the simulator
        // closed and the device is taken off.
        while (d.sim_fd >= 0) {
            uint8_t message[1024];
            const ssize_t n = ::recv(d.sim_fd, message, sizeof message, MSG_DONTWAIT);
            if (n < 0) break;
            if (n == 0) {
                d.events.push_back("unplugged");
                take_off(d);
                return;
            }
            // The single message that would have answered the stalled request is dropped whole,
            // once.
            if (d.drop_answer) {
                d.drop_answer = false;
                continue;
            }
            // The device sends an answer as packets of its endpoint's size.
            for (ssize_t at = 0; at < n; at += d.shape.packet_size) {
                const ssize_t size = std::min<ssize_t>(d.shape.packet_size, n - at);
                d.packets.emplace_back(message + at, message + at + size);
            }
        }
        // Oldest URB first, each takes packets until its buffer is full, a short packet comes, a
        // packet overflows or packets run out, and then completes with what it got. A 100-byte
        // buffer fed 64 and 64 takes 64, then 36 of the second, and ends with -EOVERFLOW; the
        // other 28 bytes are lost.
        while (!d.flying.empty() && !d.packets.empty()) {
            usbdevfs_urb* urb = d.flying.front().urb();
            auto* buffer = static_cast<uint8_t*>(urb->buffer);
            int filled = 0;
            urb->status = 0;
            while (!d.packets.empty() && filled < urb->buffer_length) {
                std::vector<uint8_t> packet = std::move(d.packets.front());
                d.packets.pop_front();
                const int room = urb->buffer_length - filled;
                const int size = static_cast<int>(packet.size());
                std::memcpy(buffer + filled, packet.data(), static_cast<std::size_t>(std::min(size, room)));
                filled += std::min(size, room);
                if (size > room) {  // babble: more than the transfer has room for
                    urb->status = -EOVERFLOW;
                    break;
                }
                if (size < d.shape.packet_size) break;  // a short packet ends the transfer
            }
            urb->actual_length = filled;
            d.done.push_back(d.flying.front());
            d.flying.pop_front();
        }
    }

    // The URB buffer starts with the 8-byte setup packet, and the answer is written after it. Only
    // GET_DESCRIPTOR for a string at index 0, or index 3 when a serial is set, is answered;
    // anything else completes with -EPIPE.
    void string_descriptor(Device& d, usbdevfs_urb* urb) {
        auto* setup = static_cast<uint8_t*>(urb->buffer);
        const bool get_string = setup[0] == 0x80 && setup[1] == 6 && setup[3] == 3;
        std::vector<uint8_t> answer;
        if (get_string && setup[2] == 0) {
            answer = {4, 3, 0x09, 0x04};
        } else if (get_string && setup[2] == 3 && !d.shape.serial.empty()) {
            // Each char becomes a two-byte unit, low byte first: serial "AB" gives {6, 3, 'A', 0,
            // 'B', 0}.
            answer = {static_cast<uint8_t>(2 + 2 * d.shape.serial.size()), 3};
            for (char c : d.shape.serial) answer.insert(answer.end(), {static_cast<uint8_t>(c), 0});
        } else {
            urb->status = -EPIPE;  // a request this device does not know
            urb->actual_length = 0;
            return;
        }
        // wLength, little-endian from setup bytes 6 and 7. A request for 255 bytes of serial "AB"
        // in a 263-byte buffer copies min(6, 255, 255) = 6 bytes.
        const int wanted = setup[6] | (setup[7] << 8);
        const int size = std::min({static_cast<int>(answer.size()), wanted, urb->buffer_length - 8});
        std::memcpy(setup + 8, answer.data(), static_cast<std::size_t>(size));
        urb->status = 0;
        urb->actual_length = size;
    }

    // Resolves the URB struct and then its buffer in umockdev's data, so the handler reads and
    // writes the client's memory. The submit ioctl itself succeeds for any accepted URB; its
    // outcome reaches the host only through a later reap.
    void submit(Device& d, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
        (void)umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
        // Direction is the top bit of the endpoint address; control URBs skip the check, and any
        // other endpoint than the shape's bulk pair gets ENOENT before a reference is taken.
        const bool in = (urb->endpoint & 0x80) != 0;
        if (urb->type != USBDEVFS_URB_TYPE_CONTROL && urb->endpoint != (in ? d.shape.bulk_in : d.shape.bulk_out)) {
            umockdev_ioctl_client_complete(client, -1, ENOENT);  // no such endpoint, as usbfs says
            return;
        }
        Urb held{umockdev_ioctl_data_ref(data)};
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
            string_descriptor(d, urb);
            d.done.push_back(held);
        } else if (in) {
            // An armed stall halts the endpoint and loses the reader's answer: the packets already
            // buffered, or else the next message through drop_answer.
            if (d.stall_in) {  // the answer to this request is lost
                d.stall_in = false;
                d.halted_in = true;
                if (d.packets.empty()) d.drop_answer = true;
                d.packets.clear();
            }
            // Completes at once with -EPIPE; CLEAR_HALT lifts halted_in, but a device without a
            // socket keeps failing.
            if (d.halted_in || d.sim_fd < 0) {
                urb->status = -EPIPE;
                urb->actual_length = 0;
                d.done.push_back(held);
            } else {
                d.flying.push_back(held);
                // Pumping right away lets an answer already waiting complete this URB before the
                // next reap.
                pump(d);
            }
        } else {
            // The whole buffer goes out as one socket message, so the simulator sees each bulk OUT
            // transfer as one unit.
            std::vector<uint8_t> packet(static_cast<uint8_t*>(urb->buffer),
                                        static_cast<uint8_t*>(urb->buffer) + urb->buffer_length);
            urb->actual_length = 0;
            // Any of the three leaves halted_out set, so later OUT transfers keep failing with
            // -EPIPE until CLEAR_HALT.
            if (d.stall_out || d.halted_out || d.sim_fd < 0) {
                d.stall_out = false;
                d.halted_out = true;
                urb->status = -EPIPE;
            } else if (::send(d.sim_fd, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size())) {
                urb->status = -ESHUTDOWN;
            } else {
                urb->status = 0;
                urb->actual_length = urb->buffer_length;
            }
            d.done.push_back(held);
        }
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    // Pumps, and if nothing is done while IN transfers are in flight, polls the socket up to
    // kAnswerWaitMs and pumps again. Both the blocking and the non-blocking reap then answer
    // EAGAIN when nothing completed, or ENODEV once the device was removed and done is empty.
    void reap(Device& d, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        pump(d);
        if (d.done.empty() && !d.flying.empty() && d.sim_fd >= 0) {
            pollfd p{d.sim_fd, POLLIN, 0};
            if (::poll(&p, 1, kAnswerWaitMs) > 0) pump(d);
        }
        if (d.done.empty()) {
            umockdev_ioctl_client_complete(client, -1, d.removed ? ENODEV : EAGAIN);
            return;
        }
        Urb urb = d.done.front();
        d.done.pop_front();
        // The argument is a slot for one pointer, filled with the completed URB; the reference
        // taken in submit is released after it.
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
        umockdev_ioctl_data_set_ptr(slot, 0, urb.data);
        umockdev_ioctl_data_unref(urb.data);
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    // Finds the in-flight URB by the client-side address the host passed; a match moves to done
    // with -ENOENT so that a reap returns it, while a URB already completed or unknown gets
    // EINVAL.
    void discard(Device& d, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        const gulong address = *reinterpret_cast<gulong*>(arg->data);
        for (auto it = d.flying.begin(); it != d.flying.end(); ++it) {
            if (it->data->client_addr != address) continue;
            it->urb()->status = -ENOENT;
            it->urb()->actual_length = 0;
            d.done.push_back(*it);
            d.flying.erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
    }

    // Each handled request is completed once, through reply or a helper, and TRUE returned; FALSE
    // goes back for nodes not in devices and for requests not emulated.
    gboolean handle(UMockdevIoctlClient* client) {
        std::lock_guard guard(lock);
        Device* d = by_node(umockdev_ioctl_client_get_devnode(client));
        if (d == nullptr) return FALSE;
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        auto reply = [client](long result, int error) { umockdev_ioctl_client_complete(client, result, error); };
        // A removed device still lets the host reap and discard what it had pending; every other
        // request gets ENODEV.
        if (d->removed && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB && request != USBDEVFS_DISCARDURB) {
            reply(-1, ENODEV);
            return TRUE;
        }
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
            *reinterpret_cast<guint32*>(caps->data) =
                USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            reply(0, 0);
            return TRUE;
        }
        // ENODATA while no driver is bound; otherwise a fixed driver name is copied into the
        // caller's structure.
        case USBDEVFS_GETDRIVER: {
            if (!d->driver_bound) {
                reply(-1, ENODATA);
                return TRUE;
            }
            UMockdevIoctlData* driver = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
            std::strcpy(reinterpret_cast<usbdevfs_getdriver*>(driver->data)->driver, "pexan-test-driver");
            reply(0, 0);
            return TRUE;
        }
        case USBDEVFS_IOCTL: {
            UMockdevIoctlData* command = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
            const int code = reinterpret_cast<usbdevfs_ioctl*>(command->data)->ioctl_code;
            // DISCONNECT succeeds only with a driver bound, while CONNECT always binds one; other
            // codes, and DISCONNECT with no driver, get ENODATA.
            if (code == static_cast<int>(USBDEVFS_DISCONNECT) && d->driver_bound) {
                d->driver_bound = false;
                d->events.push_back("detach");
                reply(0, 0);
            } else if (code == static_cast<int>(USBDEVFS_CONNECT)) {
                d->driver_bound = true;
                d->events.push_back("attach");
                reply(0, 0);
            } else {
                reply(-1, ENODATA);
            }
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
            // Claiming fails with EBUSY while a driver holds the interface, so a host must detach
            // first after bind_driver.
            if (d->driver_bound) {
                reply(-1, EBUSY);
            } else {
                d->events.push_back("claim");
                reply(0, 0);
            }
            return TRUE;
        case USBDEVFS_RELEASEINTERFACE:
            d->events.push_back("release");
            reply(0, 0);
            return TRUE;
        case USBDEVFS_CLEAR_HALT: {
            UMockdevIoctlData* endpoint = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
            const unsigned int ep = *reinterpret_cast<unsigned int*>(endpoint->data);
            // Endpoint 0x82 clears halted_in and is logged as "clear-halt 82"; any address without
            // the top bit clears halted_out.
            if (ep & 0x80) d->halted_in = false;
            else d->halted_out = false;
            char text[20];
            std::snprintf(text, sizeof text, "clear-halt %02x", ep);
            d->events.push_back(text);
            reply(0, 0);
            return TRUE;
        }
        case USBDEVFS_SUBMITURB:
            if (d->removed) reply(-1, ENODEV);
            else submit(*d, client, arg);
            return TRUE;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            reap(*d, client, arg);
            return TRUE;
        case USBDEVFS_DISCARDURB:
            discard(*d, client, arg);
            return TRUE;
        default:
            std::fprintf(stderr, "usb testbed: request %lx to %s not emulated\n", request, d->devnode.c_str());
            return FALSE;
        }
    }

    // Logs "open" for each client that connects to one of the emulated nodes.
    void connected(UMockdevIoctlClient* client) {
        std::lock_guard guard(lock);
        if (Device* d = by_node(umockdev_ioctl_client_get_devnode(client))) d->events.push_back("open");
    }
};

namespace {

// GLib signal trampolines; the user data is the Impl registered in the constructor.
gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer impl) {
    return static_cast<UsbTestbed::Impl*>(impl)->handle(client);
}

void on_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer impl) {
    static_cast<UsbTestbed::Impl*>(impl)->connected(client);
}

// SOCK_SEQPACKET keeps message boundaries, so each recv in pump takes one simulator message; a
// path that does not fit sun_path with its terminator is refused.
int connect_to(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long: " + path);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot reach the simulator's USB socket " + path + ": " + std::strerror(errno));
    }
    return fd;
}

}  // namespace

// dlopen with RTLD_NOLOAD only finds a library that is already loaded, so this checks the preload
// without loading it.
UsbTestbed::UsbTestbed() : impl_(std::make_unique<Impl>()) {
    // Without the preload the testbed exists but nobody looks into it.
    void* preload = ::dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (preload == nullptr)
        throw std::runtime_error("the USB testbed needs umockdev's preload (LD_PRELOAD=libumockdev-preload.so.0)");
    ::dlclose(preload);
    impl_->testbed = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
    impl_->root = root;
    g_free(root);
    // Readable for AnotherUser, who must find the devices but not open them.
    ::chmod(impl_->root.c_str(), 0755);
    impl_->handler = umockdev_ioctl_base_new();
    // Both signals carry impl_ as a raw pointer; the handler is released in the destructor body,
    // before impl_ itself.
    g_signal_connect(impl_->handler, "handle-ioctl", G_CALLBACK(on_ioctl), impl_.get());
    g_signal_connect(impl_->handler, "client-connected", G_CALLBACK(on_connected), impl_.get());
}

// Under the lock every device is taken off, which moves in-flight URBs to done, and then each held
// reference is dropped.
UsbTestbed::~UsbTestbed() {
    {
        std::lock_guard guard(impl_->lock);
        for (auto& [number, device] : impl_->devices) {
            Impl::take_off(device);
            for (Urb& urb : device.done) umockdev_ioctl_data_unref(urb.data);
            device.done.clear();
        }
    }
    g_object_unref(impl_->testbed);  // stops its thread, which serves the handler
    g_object_unref(impl_->handler);
}

// The socket is reached before a number is taken, so an unreachable simulator throws without using
// a number up.
int UsbTestbed::plug(const UsbDeviceShape& shape, const std::string& sim_socket) {
    Device d;
    d.shape = shape;
    d.sim_socket = sim_socket;
    if (!sim_socket.empty()) d.sim_fd = connect_to(sim_socket);
    {
        std::lock_guard guard(impl_->lock);
        d.number = impl_->next_number++;
    }
    char node[32];
    // For number 7 the node is "/dev/bus/usb/001/007" and the sysfs path ends in "usb1/1-7".
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", d.number);
    d.devnode = std::string("/dev/") + node;
    d.syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(d.number);
    const int number = d.number;
    {
        std::lock_guard guard(impl_->lock);
        impl_->devices.emplace(number, std::move(d));
    }
    const Device& added = impl_->get(number);
    // The handler first, so that the device answers as soon as it is seen.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, added.devnode.c_str(), impl_->handler, &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot emulate " + added.devnode + ": " + why);
    }
    // substr(4) drops "/sys" for the P: line, and node + 12 skips "bus/usb/001/" to leave "007"
    // for DEVNUM.
    std::string description = "P: " + added.syspath.substr(4) + "\nN: " + node +
                              "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\nE: DEVNUM=" +
                              std::string(node + 12) + "\nE: DEVNAME=" + added.devnode +
                              "\nA: busnum=1\\n\nA: devnum=" + std::to_string(number) +
                              "\\n\nA: bConfigurationValue=1\\n\nA: speed=12\\n\nH: descriptors=" + hex(descriptors(shape)) + "\n";
    if (!umockdev_testbed_add_from_string(impl_->testbed, description.c_str(), &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot add the emulated USB device: " + why);
    }
    return number;
}

// An empty syspath marks a device already unplugged, so a second unplug does nothing; the testbed
// removal runs after the lock is released.
void UsbTestbed::unplug(int device) {
    std::string syspath;
    {
        std::lock_guard guard(impl_->lock);
        Device& d = impl_->get(device);
        if (d.syspath.empty()) return;
        Impl::take_off(d);
        syspath = d.syspath;
        d.syspath.clear();
    }
    umockdev_testbed_remove_device(impl_->testbed, syspath.c_str());
}

// Copies shape and socket under the lock, since unplug and plug take it themselves; the new device
// connects to the socket anew, while the old entry stays as removed.
int UsbTestbed::replug(int device) {
    UsbDeviceShape shape;
    std::string socket;
    {
        std::lock_guard guard(impl_->lock);
        shape = impl_->get(device).shape;
        socket = impl_->get(device).sim_socket;
    }
    unplug(device);
    return plug(shape, socket);
}

void UsbTestbed::stall_next(int device, bool in) {
    std::lock_guard guard(impl_->lock);
    (in ? impl_->get(device).stall_in : impl_->get(device).stall_out) = true;
}

void UsbTestbed::bind_driver(int device) {
    std::lock_guard guard(impl_->lock);
    impl_->get(device).driver_bound = true;
}

// Mode 0 on the node refuses the open for any user but root. As root, the testbed root is handed
// to kNobody and the device's ioctl socket opened to everyone, so a thread under AnotherUser still
// reaches the testbed.
void UsbTestbed::deny_access(int device) {
    std::string path;
    {
        std::lock_guard guard(impl_->lock);
        path = impl_->root + impl_->get(device).devnode;
    }
    if (::chmod(path.c_str(), 0) != 0) throw std::runtime_error("cannot lock " + path + ": " + std::strerror(errno));
    if (::geteuid() != 0) return;
    // AnotherUser still binds the emulated uevent socket in the testbed's
    // folder, as any user may open a netlink socket; and umockdev's preload
    // reaches for the device's ioctl socket even when the open failed.
    const std::string socket = impl_->root + "/ioctl" + path.substr(impl_->root.size());
    // For node /dev/bus/usb/001/007 the socket is the root followed by /ioctl/dev/bus/usb/001/007.
    if (::chown(impl_->root.c_str(), kNobody, static_cast<gid_t>(-1)) != 0 || ::chmod(socket.c_str(), 0666) != 0)
        throw std::runtime_error("cannot open the testbed to another user: " + std::string(std::strerror(errno)));
}

// An unknown number gives an empty list rather than throwing.
std::vector<std::string> UsbTestbed::events(int device) const {
    std::lock_guard guard(impl_->lock);
    auto it = impl_->devices.find(device);
    return it == impl_->devices.end() ? std::vector<std::string>{} : it->second.events;
}

std::string UsbTestbed::bus_path(int device) const {
    std::lock_guard guard(impl_->lock);
    auto it = impl_->devices.find(device);
    return it == impl_->devices.end() ? std::string() : it->second.devnode;
}

// Only the file-system uid changes, and only for root; setfsuid returns the previous fsuid, which
// the destructor restores.
AnotherUser::AnotherUser() {
    if (::geteuid() != 0) return;  // the node's mode already refuses its owner
    old_ = static_cast<unsigned int>(::setfsuid(kNobody));
    changed_ = true;
}

AnotherUser::~AnotherUser() {
    if (changed_) (void)::setfsuid(old_);
}

}  // namespace pexan::test
