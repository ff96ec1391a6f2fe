// pexan on the libusb path: the USB readers in 'pexan ports', one picked by
// --port usb:BUS:DEV, and the reason an open failed. The devices are
// emulated by umockdev in this process; pexan, its child, sees the same bus.
#include "cli_fixture.h"
#include "usb_testbed.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CliLibusb : public CliTest {
protected:
    UsbDeviceShape reader(const std::string& serial) {
        UsbDeviceShape shape;
        shape.serial = serial;
        return shape;
    }
};

TEST_F(CliLibusb, PortsListsTheReadersAndUsbBusDevPicksOne) {
    start_sim({"--card", "sle4442", "--no-pty"});
    UsbTestbed bus;
    UsbDeviceShape other;
    other.vendor = 0x04A9;
    other.product = 0x31C0;
    bus.plug(other);                                  // 1:7, not a reader
    bus.plug(reader("PX0001"));                       // 1:8, leads nowhere
    bus.plug(reader("PX0042\x1b[2J"), sim().usb());   // 1:9, the simulated reader

    const CliRun ports = run_pexan({"ports"});
    ASSERT_EQ(ports.exit_code, 0) << ports.err;
    EXPECT_THAT(ports.out, HasSubstr("usb:1:8             USB reader 4348:5537, serial PX0001\n"));
    EXPECT_THAT(ports.out, HasSubstr("usb:1:9             USB reader 4348:5537, serial PX0042?[2J\n"));
    EXPECT_THAT(ports.out, Not(HasSubstr("usb:1:7")));
    EXPECT_THAT(run_pexan({"ports", "--json"}).out,
                HasSubstr("\"usb\":[{\"port\":\"usb:1:8\",\"id\":\"4348:5537\",\"serial\":\"PX0001\",\"problem\":null},"));

    const CliRun picked = run_pexan({"--port", "usb:1:9", "status"});
    EXPECT_EQ(picked.exit_code, 0) << picked.err;
    EXPECT_THAT(picked.out, HasSubstr("a card is in the reader"));
    EXPECT_THAT(run_pexan({"status"}, {{"PEXAN_PORT", "usb:001:009"}}).out, HasSubstr("a card is in the reader"));

    // Plain usb is the first reader: 1:8, where no answer comes from.
    EXPECT_EQ(run_pexan({"--port", "usb", "status"}).exit_code, 1);

    const CliRun absent = run_pexan({"--port", "usb:1:5", "status"});
    EXPECT_EQ(absent.exit_code, 1);
    EXPECT_THAT(absent.err, HasSubstr("pexan: opening the reader on USB 1:5 failed: no USB reader at bus 1 device 5 "
                                      "(looked for 4348:5537, 1A86:5537) [-32]"));
    const CliRun malformed = run_pexan({"--port", "usb:1", "status"});
    EXPECT_EQ(malformed.exit_code, 2);
    EXPECT_THAT(malformed.err, HasSubstr("--port usb:1 is not usb:BUS:DEV"));
}

TEST_F(CliLibusb, NoReaderIsTold) {
    UsbTestbed bus;
    const CliRun run = run_pexan({"--port", "usb", "status"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr("pexan: opening the reader on USB failed: no USB reader found "
                                   "(looked for 4348:5537, 1A86:5537) [-32]"));
    const CliRun baud = run_pexan({"--port", "usb", "baud"});
    EXPECT_THAT(baud.err, HasSubstr("no USB reader found (looked for 4348:5537, 1A86:5537) [-32]"));
    const CliRun ports = run_pexan({"ports"}, {{"PEXAN_USB_ID", "43485537"}});
    EXPECT_EQ(ports.exit_code, 0);
    EXPECT_THAT(ports.err, HasSubstr("pexan: listing the USB readers failed: PEXAN_USB_ID=\"43485537\" is not a list"));
}

}  // namespace
}  // namespace pexan::test
