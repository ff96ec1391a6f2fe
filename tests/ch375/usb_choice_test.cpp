// Which USB devices the CH375 stand-in takes for readers, and its sentences.
#include <gtest/gtest.h>

#include "usb_choice.h"

namespace ch375 {
namespace {

// Checks how the CH375 side chooses USB readers and what it says about them. Hex vendor:product
// lists and bus:device addresses are parsed strictly, and usb_choice_from builds a UsbChoice from
// the two environment values PEXAN_USB_ID and PEXAN_USB_DEVICE, with null meaning unset. wanted()
// then matches a device's ids and address against that choice. The message functions name the ids
// that were looked for, the address, and what to do about each kind of trouble, and printable()
// masks device strings before they are shown.
TEST(UsbIds, ParseListsOfVendorProductPairs) {
    EXPECT_EQ(parse_usb_ids("4348:5537"), (std::vector<UsbId>{{0x4348, 0x5537}}));
    EXPECT_EQ(parse_usb_ids("1a86:5537, 0403:6001 ,12:3"),
              (std::vector<UsbId>{{0x1A86, 0x5537}, {0x0403, 0x6001}, {0x0012, 0x0003}}));
    // Spaces around commas are allowed, but not inside a pair. An empty list, a trailing comma, a
    // 0x prefix, more than four hex digits or a non-hex digit each make the whole list fail.
    for (const char* bad : {"", "4348", "4348:", ":5537", "43485:5537", "4348:5537,", "4348-5537", "0x4348:5537",
                            "4348:55g7", "4348:5537;1a86:5537", "4348 :5537"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_usb_ids(bad));
    }
}

TEST(UsbIds, ParseBusAndDeviceNumbers) {
    EXPECT_EQ(parse_usb_address("1:7"), (UsbAddress{1, 7}));
    EXPECT_EQ(parse_usb_address("003:012"), (UsbAddress{3, 12}));
    EXPECT_EQ(parse_usb_address("255:127"), (UsbAddress{255, 127}));
    // Bus must be 1 to 255 and device 1 to 127. Leading zeros are fine up to three digits
    // ("003:012"), but "0001:7" fails.
    for (const char* bad : {"", "1", "1:", ":7", "0:7", "1:0", "256:1", "1:128", "1:7:2", "1:x", "-1:7", "0001:7"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_usb_address(bad));
    }
}

TEST(UsbIds, ChoiceFromTheEnvironment) {
    UsbChoice choice;
    std::string error;
    // A null id list and an empty device string both count as unset: the default ids apply and
    // there is no address.
    ASSERT_TRUE(usb_choice_from(nullptr, "", &choice, &error));
    EXPECT_EQ(choice.ids, default_usb_ids());
    EXPECT_FALSE(choice.address);
    // The defaults match 1A86:5537 but not another product of the same vendor.
    EXPECT_TRUE(wanted(choice, {0x1A86, 0x5537}, {2, 3}));
    EXPECT_FALSE(wanted(choice, {0x1A86, 0x7523}, {2, 3}));

    ASSERT_TRUE(usb_choice_from("0403:6001", "2:3", &choice, &error));
    EXPECT_TRUE(wanted(choice, {0x0403, 0x6001}, {2, 3}));
    EXPECT_FALSE(wanted(choice, {0x0403, 0x6001}, {2, 4}));
    // A given list replaces the defaults rather than adding to them, and a given address must
    // match exactly.
    EXPECT_FALSE(wanted(choice, {0x4348, 0x5537}, {2, 3}));  // the defaults are replaced

    // A typo must not quietly fall back to another device.
    EXPECT_FALSE(usb_choice_from("4348", nullptr, &choice, &error));
    EXPECT_EQ(error, "PEXAN_USB_ID=\"4348\" is not a list of vendor:product ids in hex (for example 4348:5537,1A86:5537)");
    // The control character in the device value comes back as '?' in the message, so the terminal
    // escape is not echoed.
    EXPECT_FALSE(usb_choice_from(nullptr, "usb:1:7\x1b[2J", &choice, &error));
    EXPECT_EQ(error, "PEXAN_USB_DEVICE=\"usb:1:7?[2J\" is not BUS:DEVICE (for example 1:7, as lsusb shows them)");
}

TEST(UsbTexts, SayWhatWasLookedForAndWhatToDo) {
    UsbChoice choice{default_usb_ids(), std::nullopt};
    // Ids print as four uppercase hex digits, joined by ", ".
    EXPECT_EQ(no_reader_text(choice), "no USB reader found (looked for 4348:5537, 1A86:5537)");
    choice = {{{0x0403, 0x6001}}, UsbAddress{1, 9}};
    EXPECT_EQ(no_reader_text(choice), "no USB reader at bus 1 device 9 (looked for 0403:6001)");

    const struct {
        Trouble trouble;
        const char* detail;
        const char* text;
    } cases[] = {
        {Trouble::Access, "", "permission denied; install the udev rule (see README)"},
        {Trouble::Busy, "", "it is in use by another program"},
        {Trouble::Gone, "", "it was unplugged"},
        {Trouble::NoEndpoints, "", "it has no bulk IN and OUT endpoints"},
        {Trouble::Other, "Input/Output Error (LIBUSB_ERROR_IO)", "Input/Output Error (LIBUSB_ERROR_IO)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every trouble keeps the same prefix naming bus and device. Only Trouble::Other passes
        // the caller's detail text through.
        EXPECT_EQ(cannot_open_text({1, 7}, c.trouble, c.detail),
                  std::string("the USB reader at bus 1 device 7 cannot be opened: ") + c.text);
    }
}

TEST(UsbTexts, DeviceStringsArePrintable) {
    EXPECT_EQ(printable("PX-0001"), "PX-0001");
    // The length 7 keeps the embedded NUL. Each of the five bytes NUL, DEL, the two bytes of é and
    // the newline becomes '?', giving "a?b" followed by four '?'.
    EXPECT_EQ(printable(std::string("a\0b\x7f\xc3\xa9\n", 7)), "a?b???" "?");
}

}  // namespace
}  // namespace ch375
