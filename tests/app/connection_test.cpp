// The connection panel against the simulated reader.
#include <gtest/gtest.h>

#include "pexan.h"
#include "platform_error.h"
#include "sim_reader.h"
#include "tool.h"

namespace cardtool::test {
namespace {

using pexan::test::Link;
using pexan::test::SimReader;

using Shown = std::vector<std::string>;

// Unopened leaves the library connection closed, so the click itself does the opening.
TEST(ConnectButton, OpensOnUsbWithThePresetsAndClosesAgain) {
    SimReader reader(Link::Usb, {"--card", "sle4442"}, SimReader::Unopened{});
    Tool tool;
    tool.state().ReaderAddress = 9;

    // The first click opens USB as port index 100 at 9600 baud, resets the address to 0 and
    // switches the caption to the close text.
    tool.handlers.Btn_comClick();
    EXPECT_EQ(tool.window.caption, "关闭串口");
    EXPECT_EQ(tool.state().PortIndex, 100);
    EXPECT_EQ(tool.state().BaudRate, 9600);
    EXPECT_EQ(tool.state().ReaderAddress, 0);
    EXPECT_EQ(tool.state().LastStatus, 0);
    // The reader answers on the connection just opened.
    int16_t present = 0;
    EXPECT_EQ(get_status(0, &present), 0);
    EXPECT_EQ(present, 1);

    // Closing reads the lists again and resets the address first.
    tool.window.port = "COM4";
    tool.window.baud = "19200";
    tool.state().ReaderAddress = 7;
    tool.handlers.Btn_comClick();
    EXPECT_EQ(tool.window.caption, "打开串口");
    EXPECT_EQ(tool.state().PortIndex, 3);
    EXPECT_EQ(tool.state().BaudRate, 19200);
    EXPECT_EQ(tool.state().ReaderAddress, 0);
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:打开串口成功", "Plain:关闭串口成功"}));
    EXPECT_NE(get_status(0, &present), 0) << "the connection is closed";
}

// The port index is the COM number minus one: COM3 selects 2, COM8 selects 7.
TEST(ConnectButton, ComPortNumberSelectsThePortBelowIt) {
    for (const auto& [text, selector] : {std::pair{"COM3", 2}, std::pair{"COM8", 7}}) {
        // PEXAN_COMn names the device of COMn on Linux: the simulator's serial side.
        SimReader serial(Link::Serial, {"--card", "sle4442"}, SimReader::Unopened{});
        // Points the variable for the COM port the tool will open at the simulator's
        // pseudo-terminal.
        pexan::test::ScopedEnv com(("PEXAN_COM" + std::to_string(selector + 1)).c_str(), serial.serial_path());
        Tool tool;
        tool.window.port = text;
        tool.handlers.Btn_comClick();
        EXPECT_EQ(tool.state().PortIndex, selector) << text;
        EXPECT_EQ(tool.window.shown(), (Shown{"Plain:打开串口成功"})) << text;
        // Each round closes the link so the next round's open starts from closed.
        EXPECT_EQ(close_reader(), 0);
    }
}

TEST(ConnectButton, FailedOpenKeepsTheCaptionSoTheNextClickOpensAgain) {
    SimReader reader(Link::Usb, {"--card", "sle4442"}, SimReader::Unopened{});
    // CH375_SIM names a socket path that does not exist, so the USB open fails.
    pexan::test::ScopedEnv gone("CH375_SIM", "/nonexistent/reader.sock");
    Tool tool;
    tool.handlers.Btn_comClick();
    // Both clicks try to open, because the failed first one left the open caption.
    tool.handlers.Btn_comClick();
    EXPECT_EQ(tool.window.caption, "打开串口");
    EXPECT_NE(tool.state().LastStatus, 0);
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:打开串口失败", "Plain:打开串口失败"}));
}

TEST(ConnectButton, FailedCloseKeepsTheCaption) {
    // A serial link that is not open cannot be closed.
    pexan::test::ScopedEnv missing("PEXAN_COM1", "/nonexistent/tty");
    // The failed open leaves the serial link closed, so the close below fails.
    ASSERT_NE(open_reader(0, 0, 9600), 0);
    Tool tool;
    tool.window.caption = "关闭串口";
    tool.window.port = "COM1";
    tool.handlers.Btn_comClick();
    EXPECT_EQ(tool.window.caption, "关闭串口");
    // PortIndex is still taken from COM1 even though closing failed.
    EXPECT_EQ(tool.state().PortIndex, 0);
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:关闭串口失败"}));
}

TEST(ConnectButton, EmptyPortIsRefusedAndNothingElseChanges) {
    Tool tool;
    tool.window.port = "";
    // An empty port is refused before the baud text is parsed, so the bad baud does not throw
    // here.
    tool.window.baud = "not a number";
    tool.state().ReaderAddress = 5;
    tool.state().PortIndex = 42;
    tool.handlers.Btn_comClick();
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:端口不能为空"}));
    EXPECT_EQ(tool.state().ReaderAddress, 5);
    EXPECT_EQ(tool.state().PortIndex, 42);
    EXPECT_EQ(tool.window.caption, "打开串口");
}

TEST(ConnectButton, BaudThatIsNotANumberEndsTheClickWithAPlatformError) {
    Tool tool;
    // Letters in place of zeros make the baud parse throw before anything is shown or the caption
    // changes.
    tool.window.baud = "96OO";
    EXPECT_THROW(tool.handlers.Btn_comClick(), PlatformError);
    EXPECT_TRUE(tool.window.shown().empty());
    EXPECT_EQ(tool.window.caption, "打开串口");
}

TEST(AddressButtons, ReadSelectsAddressZeroAndReportsTheVersionRead) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.state().ReaderAddress = 3;
    tool.handlers.Btn_readaddrClick();
    EXPECT_EQ(tool.window.address, 0);
    EXPECT_EQ(tool.state().ReaderAddress, 0);
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:读取地址成功"}));
    // Exactly one command, 65, reaches the reader.
    EXPECT_EQ(reader.commands(), (std::vector<std::string>{"65"}));
}

TEST(AddressButtons, ReadTakesAVersionTextThatFillsTheBuffer) {
    // 19 bytes of version text: all but the last byte of the 20-byte buffer.
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    // The fault is set in the running simulator before the tool reads the version.
    reader.sim().ok("fault longer arg=3");
    Tool tool;
    tool.handlers.Btn_readaddrClick();
    EXPECT_EQ(tool.state().LastStatus, 0);
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:读取地址成功"}));
}

TEST(AddressButtons, ReadWithoutAReaderSelectsButShowsNothing) {
    Tool tool;
    // The window's address is set to 0 even though the read then fails.
    tool.handlers.Btn_readaddrClick();
    EXPECT_EQ(tool.window.address, 0);
    EXPECT_NE(tool.state().LastStatus, 0);
    EXPECT_TRUE(tool.window.shown().empty());
}

// Whatever address is chosen, the library refuses the set; ReaderAddress still takes the window's
// value.
TEST(AddressButtons, SetAlwaysFailsWithTheLibraryButKeepsTheChosenAddress) {
    Tool tool;
    tool.window.address = 5;
    tool.handlers.Btn_setaddrClick();
    EXPECT_EQ(tool.state().ReaderAddress, 5);
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:修改设备地址失败"}));
}

TEST(AddressButtons, SetWithAddressZeroOrNothingSelectedDoesNothing) {
    // Index 0 and -1, nothing selected, both leave the address, the status and the messages
    // untouched.
    for (int index : {0, -1}) {
        Tool tool;
        tool.state().ReaderAddress = 9;
        tool.state().LastStatus = 77;
        tool.window.address = index;
        tool.handlers.Btn_setaddrClick();
        EXPECT_EQ(tool.state().ReaderAddress, 9) << index;
        EXPECT_EQ(tool.state().LastStatus, 77) << index;
        EXPECT_TRUE(tool.window.shown().empty()) << index;
    }
}

TEST(BeepButton, SoundsForTwoHundredFiftyMillisecondsAndShowsNothing) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.handlers.Btn_beepClick();
    EXPECT_EQ(tool.state().LastStatus, 0);
    // Exactly one request goes out, and the click shows no message.
    EXPECT_EQ(reader.requests(), (std::vector<std::string>{"36:1900"}));
    EXPECT_TRUE(tool.window.shown().empty());

    // After closing, the beep fails: only LastStatus changes and still nothing is shown.
    close_reader();
    tool.handlers.Btn_beepClick();
    EXPECT_NE(tool.state().LastStatus, 0);
    EXPECT_TRUE(tool.window.shown().empty());
}

TEST(FormKey, OnlyF4ClosesTheWindow) {
    Tool tool;
    // Other keys such as Escape and Enter leave the window open; only 115, F4, closes it.
    for (int key : {114, 116, 27, 13}) tool.handlers.FormKeyDown(key);
    EXPECT_FALSE(tool.window.closed);
    int f4 = 115;
    tool.handlers.FormKeyDown(f4);
    EXPECT_TRUE(tool.window.closed);
}

}  // namespace
}  // namespace cardtool::test
