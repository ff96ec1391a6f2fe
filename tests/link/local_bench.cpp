/*
 * Builds the Linux benches for the shared link cases. Each LocalBench owns a SimReader with an
 * SLE4442 in the slot, left unopened. For the serial link it points PEXAN_COM1 at the simulator's
 * serial path and PEXAN_COM20 at that path with "-absent" added. usb_bench accepts only the two
 * USB link names and throws for any other.
 */
#include "local_bench.h"

#include <stdexcept>

namespace pexan::test {

LocalBench::LocalBench(Link link) : reader_(link, {"--card", "sle4442"}, SimReader::Unopened{}) {
    if (link == Link::Serial) {
        com1_.emplace("PEXAN_COM1", reader_.serial_path());
        com20_.emplace("PEXAN_COM20", reader_.serial_path() + "-absent");
    }
}

std::unique_ptr<LinkBench> serial_bench() { return std::make_unique<LocalBench>(Link::Serial); }

std::unique_ptr<LinkBench> usb_bench(const std::string& backend) {
    for (Link link : {Link::Usb, Link::Libusb})
        if (backend == link_name(link)) return std::make_unique<LocalBench>(link);
    throw std::invalid_argument("no USB link " + backend);
}

std::vector<std::string> usb_backends() { return {link_name(Link::Usb), link_name(Link::Libusb)}; }

// A missing byte is given up at the end of the second read of 700 ms.
const SerialTiming kSerialTiming = {.early = 0, .late = 900, .at_once = 900, .failed_open = 200};

}  // namespace pexan::test
