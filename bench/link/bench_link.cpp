// Status exchanges against a simulated reader that paces its line, as a
// ratio to the time the bits need on the wire.
#include "paced_reader.h"

int main(int argc, char** argv) {
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 200;
    pexan::bench::PacedReader::header();
    for (int32_t rate : {9600, 115200}) {
        pexan::bench::PacedReader reader(rate, "sle4442");
        int16_t flag = 0;
        get_status(0, &flag);  // warm-up
        const auto f = reader.measure([&] {
            for (int i = 0; i < exchanges; ++i)
                if (get_status(0, &flag) != 0 || flag != 1) return false;
            return true;
        });
        reader.print(std::to_string(exchanges) + " x get_status", f);
    }
    return 0;
}
