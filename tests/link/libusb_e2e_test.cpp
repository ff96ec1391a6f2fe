// The CH375 stand-in's libusb path against devices that umockdev emulates:
// which device is opened, why none is, and the faults of the USB device
// itself. (The reader's own answers are the simulator's, as in
// usb_e2e_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "ch375.h"
#include "pexan.h"
#include "sim_process.h"
#include "usb_testbed.h"

namespace pexan::test {
namespace {

std::string kept_reason() {
    char text[300] = {};
    pexan_last_open_error(text, sizeof text);
    return text;
}

bool seen(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

const char* const kNotFound = "no USB reader found (looked for 4348:5537, 1A86:5537)";

struct OpenCase {
    const char* name;
    std::vector<UsbDeviceShape> devices;  // on the bus in this order: device numbers 7, 8, ...
    const char* ids;                     // PEXAN_USB_ID; "" unset
    const char* address;                 // PEXAN_USB_DEVICE; "" unset
    int opened;                          // the device that must be opened, -1 none
    const char* reason;                  // kept when none is
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

UsbDeviceShape with_id(uint16_t vendor, uint16_t product) {
    UsbDeviceShape shape;
    shape.vendor = vendor;
    shape.product = product;
    return shape;
}

UsbDeviceShape with_endpoints(uint8_t in, uint8_t out) {
    UsbDeviceShape shape;
    shape.bulk_in = in;
    shape.bulk_out = out;
    return shape;
}

const UsbDeviceShape kOther = with_id(0x04A9, 0x31C0);

const OpenCase kOpenCases[] = {
    {"empty_bus", {}, "", "", -1, kNotFound},
    {"another_id_only", {kOther}, "", "", -1, kNotFound},
    {"reader_after_another_id", {kOther, UsbDeviceShape{}}, "", "", 1, ""},
    {"firmware_mode_id", {with_id(0x1A86, 0x5537)}, "", "", 0, ""},
    {"other_endpoint_numbers", {with_endpoints(0x83, 0x04)}, "", "", 0, ""},
    {"own_id_not_looked_for", {with_id(0x1234, 0xABCD)}, "", "", -1, kNotFound},
    {"own_id_listed", {with_id(0x1234, 0xABCD)}, "0403:6001, 1234:abcd", "", 0, ""},
    {"ids_malformed", {UsbDeviceShape{}}, "4348", "", -1,
     "PEXAN_USB_ID=\"4348\" is not a list of vendor:product ids in hex (for example 4348:5537,1A86:5537)"},
    {"named_second_reader", {UsbDeviceShape{}, UsbDeviceShape{}}, "", "1:8", 1, ""},
    {"named_reader_absent", {UsbDeviceShape{}}, "", "001:009", -1, "no USB reader at bus 1 device 9 (looked for 4348:5537, 1A86:5537)"},
};

class LibusbOpen : public ::testing::TestWithParam<OpenCase> {
protected:
    void TearDown() override { close_reader(); }  // before the bus goes
    SimProcess sim{{"--card", "sle4442", "--no-pty"}};
    ScopedEnv no_sim{"CH375_SIM"};
    UsbTestbed bus;
};

TEST_P(LibusbOpen, TakesTheReaderAskedFor) {
    const OpenCase& c = GetParam();
    std::vector<int> numbers;
    // Only the device that should be opened leads to the reader: opening
    // any other shows in its events, and no answer would come from it.
    for (std::size_t i = 0; i < c.devices.size(); ++i)
        numbers.push_back(bus.plug(c.devices[i], static_cast<int>(i) == c.opened ? sim.usb() : ""));
    ScopedEnv ids("PEXAN_USB_ID", c.ids);
    ScopedEnv address("PEXAN_USB_DEVICE", c.address);

    if (c.opened < 0) {
        EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 0), -32);
        EXPECT_EQ(kept_reason(), c.reason);
    } else {
        ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0) << kept_reason();
        EXPECT_EQ(kept_reason(), "");
        int16_t flag = -1;
        EXPECT_EQ(get_status(0, &flag), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_TRUE(seen(bus.events(numbers[static_cast<std::size_t>(c.opened)]), "claim"));
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (static_cast<int>(i) == c.opened) continue;
        EXPECT_TRUE(bus.events(numbers[i]).empty()) << "device " << numbers[i] << " was opened";
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, LibusbOpen, ::testing::ValuesIn(kOpenCases),
                         [](const auto& test) { return std::string(test.param.name); });

// One reader on the bus, leading to the simulator.
class LibusbDevice : public ::testing::Test {
protected:
    void TearDown() override { close_reader(); }
    int16_t status() {
        int16_t flag = -1;
        return get_status(0, &flag);
    }
    SimProcess sim{{"--card", "sle4442", "--no-pty"}};
    ScopedEnv no_sim{"CH375_SIM"};
    UsbTestbed bus;
    int reader = bus.plug({}, sim.usb());
};

TEST_F(LibusbDevice, StalledEndpointIsClearedForTheNextExchange) {
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    const struct {
        bool in;
        int16_t code;
        const char* cleared;
    } cases[] = {{true, -8, "clear-halt 82"}, {false, -3, "clear-halt 02"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cleared);
        bus.stall_next(reader, c.in);
        EXPECT_EQ(status(), c.code);
        EXPECT_TRUE(seen(bus.events(reader), c.cleared));
        EXPECT_EQ(status(), 0);  // the endpoint works again
    }
}

TEST_F(LibusbDevice, KernelDriverIsDetachedOnlyWhenBoundAndGivenBack) {
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(bus.events(reader), (std::vector<std::string>{"open", "claim", "release"}));

    bus.bind_driver(reader);
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0) << kept_reason();
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(bus.events(reader),
              (std::vector<std::string>{"open", "claim", "release", "open", "detach", "claim", "release", "attach"}));
}

TEST_F(LibusbDevice, PermissionDeniedNamesTheUdevRule) {
    bus.deny_access(reader);
    int16_t rc = 0;
    {
        AnotherUser nobody;
        rc = open_reader(0, PEXAN_PORT_USB, 0);
    }
    EXPECT_EQ(rc, -32);
    EXPECT_EQ(kept_reason(),
              "the USB reader at bus 1 device 7 cannot be opened: permission denied; install the udev rule (see README)");
}

TEST_F(LibusbDevice, UnplugEndsTheWaitAndTheReaderIsFoundWhenBack) {
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0);
    sim.ok("fault silent");
    std::thread pull([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bus.unplug(reader);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(status(), -8);
    const auto took = std::chrono::steady_clock::now() - start;
    pull.join();
    EXPECT_LT(took, std::chrono::milliseconds(2500)) << "the 3 s time-out ran out: the unplug was not seen";
    EXPECT_EQ(status(), -3);
    EXPECT_EQ(close_reader(), 0);

    EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 0), -32);
    EXPECT_EQ(kept_reason(), kNotFound);
    reader = bus.replug(reader);
    ASSERT_EQ(open_reader(0, PEXAN_PORT_USB, 0), 0) << kept_reason();
    EXPECT_EQ(status(), 0);
}

// The stand-in's own read, with exactly the room it is given: an answer
// packet longer than the room is cut, never written past it.
TEST_F(LibusbDevice, LongAnswerIsCutToTheRoom) {
    ASSERT_NE(CH375OpenDevice(0), CH375_INVALID_HANDLE);
    sim.ok("fault longer arg=40");  // the 16-byte version and 40 more: a 62-byte packet
    uint8_t request[] = {0x02, 0x00, 0x65, 0x00, 0x65, 0x03};
    uint32_t size = sizeof request;
    ASSERT_NE(CH375WriteData(0, request, &size), 0);
    std::vector<uint8_t> room(60);  // on the heap: the sanitizer sees a byte more
    size = 60;
    ASSERT_NE(CH375ReadData(0, room.data(), &size), 0);
    EXPECT_EQ(size, 60u);
    EXPECT_EQ(room[0], 0x02);
    EXPECT_EQ(room[3], 16 + 40);  // the length byte of the long answer
    CH375CloseDevice(0);
}

}  // namespace
}  // namespace pexan::test
