// Times library operations against a simulated reader that paces its serial
// line, and compares with the time the bytes need on the wire.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pexan.h"
#include "sim_reader.h"

namespace pexan::bench {

struct Figure {
    double measured_ms = 0;
    double wire_ms = 0;
    unsigned long long bytes = 0;  // both ways
    unsigned long requests = 0;
    double ratio() const { return measured_ms / wire_ms; }
};

// Several runs of one operation: the run with the median ratio, and the
// lowest and highest ratio, so a shared machine's noise shows as a spread.
struct Spread {
    Figure median;
    double min_ratio = 0;
    double max_ratio = 0;
};

// The simulated reader keeps to the line's rate both ways (--uart): it takes
// a request in byte by byte and paces its answer. The library is opened on
// it over the serial side at that rate.
class WireTiming {
public:
    WireTiming(int32_t rate, const std::string& card)
        : rate_(rate), reader_(test::Link::Serial, {"--card", card, "--uart", "--baud", std::to_string(rate)}, rate) {}

    test::SimReader& reader() { return reader_; }

    // Runs `op` (which returns false on failure) `runs` times.
    Spread measure(const std::function<bool()>& op, int runs = kRuns) {
        std::vector<Figure> figures;
        for (int i = 0; i < runs; ++i) figures.push_back(measure_once(op));
        std::sort(figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.ratio() < b.ratio(); });
        return {figures[figures.size() / 2], figures.front().ratio(), figures.back().ratio()};
    }

    static void header() {
        std::printf("%d runs each; ratio = measured / wire time, min median max\n", kRuns);
        std::printf("%-34s %7s %9s %11s %9s %7s %7s %7s\n", "operation", "baud", "requests", "measured ms", "wire ms",
                    "min", "median", "max");
    }
    void print(const std::string& what, const Spread& s) const {
        const Figure& f = s.median;
        std::printf("%-34s %7d %9lu %11.1f %9.1f %7.3f %7.3f %7.3f\n", what.c_str(), rate_, f.requests, f.measured_ms,
                    f.wire_ms, s.min_ratio, f.ratio(), s.max_ratio);
        std::fflush(stdout);
    }

    static constexpr int kRuns = 5;

private:
    Figure measure_once(const std::function<bool()>& op) {
        reader_.sim().ok("linestats");
        reader_.sim().ok("history");
        const auto start = std::chrono::steady_clock::now();
        if (!op()) {
            std::fprintf(stderr, "operation failed\n");
            std::exit(1);
        }
        Figure f;
        f.measured_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::string stats = reader_.sim().ok("linestats");
        unsigned long long rx = 0, tx = 0;
        std::sscanf(stats.c_str(), "rx=%llu tx=%llu", &rx, &tx);
        f.bytes = rx + tx;
        f.wire_ms = 1000.0 * 10.0 * static_cast<double>(f.bytes) / rate_;
        const std::string history = reader_.sim().ok("history");
        for (char c : history) f.requests += c == ':';
        return f;
    }

    int32_t rate_;
    test::SimReader reader_;
};

}  // namespace pexan::bench
