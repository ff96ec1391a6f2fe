// Card transfers and detection against a simulated reader that paces its
// line, as a ratio to the time the bytes need on the wire.
#include <vector>

#include "wire_timing.h"

using pexan::bench::WireTiming;

int main() {
    WireTiming::header();
    std::vector<uint8_t> buffer(8192);
    for (int32_t rate : {1200, 9600, 115200}) {
        {
            WireTiming r(rate, "sle4442");
            const uint8_t psc[3] = {0xFF, 0xFF, 0xFF};
            if (comp_key(0, 3, psc) != 0) return 1;
            r.print("read_42 256 bytes", r.measure([&] { return read_42(0, 0, 256, buffer.data()) == 0; }));
            r.print("write_42 256 bytes", r.measure([&] { return write_42(0, 0, 256, buffer.data()) == 0; }));
        }
        if (rate > 1200) {  // 1024 bytes at 1200 baud take 11 s a run
            WireTiming r(rate, "sle4428");
            r.print("read_28 1024 bytes", r.measure([&] { return read_28(0, 0, 1024, buffer.data()) == 0; }));
        }
    }
    const char* families[][2] = {{"sle4428", "51"}, {"sle4442", "53"}, {"at45d041", "11"}, {"24c64", "7"},
                                 {"24c32", "6"},    {"24c16", "5"},    {"24c08", "4"},     {"24c04", "3"},
                                 {"24c02", "2"},    {"24c01a", "1"}};
    for (const auto& fam : families) {
        WireTiming r(115200, fam[0]);
        const int16_t want = static_cast<int16_t>(std::atoi(fam[1]));
        r.print(std::string("check_cardtype on ") + fam[0], r.measure([&] { return check_cardtype(0) == want; }));
    }
    WireTiming r(115200, "24c64");
    r.print("read_24c64 8192 bytes", r.measure([&] {
        return read_24c64(0, 0, 4096, buffer.data()) == 0 && read_24c64(0, 4096, 4096, buffer.data() + 4096) == 0;
    }));
    return 0;
}
