// Per-exchange time of the two USB backends of the CH375 stand-in against
// the same simulated reader: its socket, and libusb on a device that
// umockdev emulates. The libusb figure includes umockdev's own cost (each
// usbfs request is a round trip to the testbed's thread), so it is an upper
// bound of the library's share, not the time on a real bus.
//
//   bench_usb [get_status exchanges per run] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "pexan.h"
#include "sim_reader.h"

namespace {

using pexan::test::Link;
using pexan::test::SimReader;

struct Figures {
    double min = 0, median = 0, max = 0;  // microseconds per exchange
};

Figures spread(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return {runs.front(), runs[runs.size() / 2], runs.back()};
}

// `exchanges` exchanges per call of `work`; false from it ends the program.
Figures measure(int runs, int exchanges, const std::function<bool()>& work) {
    std::vector<double> per_exchange;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "bench_usb: an exchange failed\n");
            std::exit(1);
        }
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        per_exchange.push_back(took.count() / exchanges);
    }
    return spread(per_exchange);
}

struct Result {
    Figures status;
    Figures read;
};

Result run_backend(Link link, int runs, int statuses) {
    const SimReader reader(link, {"--card", "sle4442"});
    int16_t flag = 0;
    std::vector<uint8_t> data(256);
    (void)get_status(0, &flag);  // warm-up
    Result result;
    result.status = measure(runs, statuses, [&] {
        for (int i = 0; i < statuses; ++i)
            if (get_status(0, &flag) != 0) return false;
        return true;
    });
    // 256 bytes are six exchanges: five chunks of 48 and one of 16.
    constexpr int kReads = 20;
    result.read = measure(runs, kReads * 6, [&] {
        for (int i = 0; i < kReads; ++i)
            if (read_42(0, 0, 256, data.data()) != 0) return false;
        return true;
    });
    return result;
}

void print(const char* what, const Figures& socket, const Figures& libusb) {
    std::printf("%-22s socket %8.1f %8.1f %8.1f   libusb %8.1f %8.1f %8.1f   ratio %5.1f\n", what, socket.min,
                socket.median, socket.max, libusb.min, libusb.median, libusb.max, libusb.median / socket.median);
}

}  // namespace

int main(int argc, char** argv) {
    // The emulated device needs umockdev's preload: start again with it.
    if (void* preload = ::dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(preload);
    } else {
        std::string value = "libumockdev-preload.so.0";
        if (const char* old = std::getenv("LD_PRELOAD"); old && *old) value += std::string(":") + old;
        ::setenv("LD_PRELOAD", value.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("bench_usb: cannot start again under umockdev's preload");
        return 1;
    }
    const int statuses = argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (statuses < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_usb [exchanges per run] [runs]\n");
        return 2;
    }
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    const Result socket = run_backend(Link::Usb, runs, statuses);
    const Result libusb = run_backend(Link::Libusb, runs, statuses);
    std::printf("USB backends, microseconds per exchange (min median max of %d runs), load %s\n", runs, load.c_str());
    print("get_status", socket.status, libusb.status);
    print("read_42 256 bytes", socket.read, libusb.read);
    std::printf("libusb runs under umockdev: its figure includes the emulation's own round trips\n");
    return 0;
}
