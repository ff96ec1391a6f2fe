#include "local_bench.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pexan::test {

namespace {

std::string temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pexan-link-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

std::vector<std::string> sim_args(bool usb, const std::string& link) {
    if (usb) return {"--card", "sle4442", "--no-pty"};
    return {"--card", "sle4442", "--no-usb", "--pty-link", link};
}

}  // namespace

LocalBench::LocalBench(std::optional<UsbBackend> usb)
    : dir_(temp_dir()), link_(dir_ + "/com-port"), process_(sim_args(usb.has_value(), link_)) {
    if (usb) {
        usb_.emplace(*usb, process_.usb());
    } else {
        com1_.emplace("PEXAN_COM1", link_);
        com20_.emplace("PEXAN_COM20", dir_ + "/no-such-port");
    }
}

LocalBench::~LocalBench() {
    usb_.reset();
    process_.stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::unique_ptr<LinkBench> serial_bench() { return std::make_unique<LocalBench>(std::nullopt); }

std::unique_ptr<LinkBench> usb_bench(const std::string& backend) {
    for (UsbBackend b : {UsbBackend::Socket, UsbBackend::Libusb})
        if (backend == backend_name(b)) return std::make_unique<LocalBench>(b);
    throw std::invalid_argument("no USB backend " + backend);
}

std::vector<std::string> usb_backends() { return {backend_name(UsbBackend::Socket), backend_name(UsbBackend::Libusb)}; }

// A missing byte is given up at the end of the second read of 700 ms.
const SerialTiming kSerialTiming = {.early = 0, .late = 900, .at_once = 900, .failed_open = 200};

}  // namespace pexan::test
