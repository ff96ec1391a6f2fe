/*
 * Lists the USB readers the ch375 library reports as display records, and steers the library to
 * one reader through the PEXAN_USB_DEVICE environment variable.
 */
#include "usb_readers.h"

#include <cstdlib>

#include "ch375.h"
#include "failures.h"
#include "usb_choice.h"

namespace pexan::cli {

std::vector<UsbReader> list_usb_readers() {
    char failure[256] = {};
    std::vector<ch375_reader> found(8);
    int32_t count = 0;
    for (;;) {
        const auto room = static_cast<int32_t>(found.size());
        count = ch375_list_readers(found.data(), room, failure, sizeof failure);
        // A count above the room means there are more readers than slots; with 11 found and 8
        // slots the vector grows to 11 and the library is asked again. A negative count also
        // leaves the loop and becomes a Failure.
        if (count <= room) break;
        found.resize(static_cast<std::size_t>(count));  // more than room: look again
    }
    if (count < 0) throw Failure(std::string("listing the USB readers failed: ") + failure);
    found.resize(static_cast<std::size_t>(count));
    std::vector<UsbReader> out;
    for (const ch375_reader& r : found)
        out.push_back({std::to_string(r.bus) + ":" + std::to_string(r.device), ch375::id_text({r.vendor, r.product}),
                       r.serial, r.problem});
    return out;
}

void aim_at_usb_reader(const PortSpec& port) {
    if (port.kind != PortSpec::Kind::Usb) return;
    if (port.path.empty()) ::unsetenv("PEXAN_USB_DEVICE");
    else ::setenv("PEXAN_USB_DEVICE", port.path.c_str(), 1);
}

}  // namespace pexan::cli
