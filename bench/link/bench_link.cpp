// Status exchanges against a simulated reader that keeps to its line's rate
// both ways, as a ratio to the time the bits need on the wire; and the same
// bytes sent by a client without the library, the simulator's own share.
#include "frame_codec.h"
#include "wire_timing.h"
#include "raw_port.h"

int main(int argc, char** argv) {
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 200;
    const auto request = pexan::frame::encode_serial(pexan::frame::make_body(0x00, 0x74, {}));
    const std::size_t answer_size = pexan::frame::encode_serial(pexan::frame::make_body(0x00, 0x00, {})).size();
    pexan::bench::WireTiming::header();
    for (int32_t rate : {1200, 9600, 115200}) {
        const int count = rate == 1200 ? exchanges / 10 : exchanges;  // 200 at 1200 baud would take 23 s a run
        pexan::bench::WireTiming timing(rate, "sle4442");
        int16_t flag = 0;
        get_status(0, &flag);  // warm-up
        timing.print(std::to_string(count) + " x get_status", timing.measure([&] {
            for (int i = 0; i < count; ++i)
                if (get_status(0, &flag) != 0 || flag != 1) return false;
            return true;
        }));
        close_reader();
        pexan::bench::RawPort raw(timing.reader().serial_path(), rate);
        timing.print(std::to_string(count) + " x the same bytes, no library", timing.measure([&] {
            for (int i = 0; i < count; ++i)
                if (!raw.exchange(request, answer_size)) return false;
            return true;
        }));
    }
    return 0;
}
