// Time of status exchanges against a simulated reader that paces its line,
// as a ratio to the time the bits need on the wire.
#include <chrono>
#include <cstdio>
#include <string>

#include "frame_codec.h"
#include "pexan.h"
#include "sim_process.h"

namespace {

std::size_t serial_bytes(uint8_t head, std::size_t data) {
    const std::vector<uint8_t> payload(data, 0);
    return pexan::frame::encode_serial(pexan::frame::make_body(0, head, payload)).size();
}

}  // namespace

int main(int argc, char** argv) {
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 200;
    std::printf("%-8s %10s %12s %12s %8s\n", "baud", "exchanges", "measured ms", "wire ms", "ratio");
    for (int32_t rate : {9600, 115200}) {
        pexan::test::SimProcess sim({"--card", "sle4442", "--no-usb", "--pace", "--baud", std::to_string(rate)});
        if (open_reader_path(0, sim.pty().c_str(), rate) != 0) {
            std::fprintf(stderr, "cannot open the simulated reader\n");
            return 1;
        }
        int16_t flag = 0;
        get_status(0, &flag);  // warm-up
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < exchanges; ++i) {
            if (get_status(0, &flag) != 0 || flag != 1) {
                std::fprintf(stderr, "exchange %d failed\n", i);
                return 1;
            }
        }
        const double measured = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        close_reader();
        // Request 0x74 without data, answer status 0 without data; 10 bits a byte.
        const double bits = 10.0 * static_cast<double>(serial_bytes(0x74, 0) + serial_bytes(0x00, 0)) * exchanges;
        const double wire = 1000.0 * bits / rate;
        std::printf("%-8d %10d %12.1f %12.1f %8.3f\n", rate, exchanges, measured, wire, measured / wire);
    }
    return 0;
}
