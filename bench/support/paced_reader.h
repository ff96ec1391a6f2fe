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
#include "sim_process.h"

namespace pexan::bench {

struct Figure {
    double measured_ms = 0;
    double wire_ms = 0;
    unsigned long long bytes = 0;  // both ways
    unsigned long requests = 0;
};

class PacedReader {
public:
    PacedReader(int32_t rate, const std::string& card)
        : rate_(rate), sim_({"--card", card, "--no-usb", "--pace", "--baud", std::to_string(rate)}) {
        if (open_reader_path(0, sim_.pty().c_str(), rate) != 0) {
            std::fprintf(stderr, "cannot open the simulated reader\n");
            std::exit(1);
        }
    }
    ~PacedReader() { close_reader(); }

    test::SimProcess& sim() { return sim_; }

    // Runs `op` (which returns false on failure) `runs` times and gives the
    // run with the median ratio: a shared machine's scheduling noise lands
    // on single runs.
    Figure measure(const std::function<bool()>& op, int runs = 5) {
        std::vector<Figure> figures;
        for (int i = 0; i < runs; ++i) figures.push_back(measure_once(op));
        std::sort(figures.begin(), figures.end(),
                  [](const Figure& a, const Figure& b) { return a.measured_ms / a.wire_ms < b.measured_ms / b.wire_ms; });
        return figures[figures.size() / 2];
    }

    static void header() {
        std::printf("median of 5 runs each\n%-34s %7s %9s %11s %9s %7s\n", "operation", "baud", "requests", "measured ms",
                    "wire ms", "ratio");
    }
    void print(const std::string& what, const Figure& f) const {
        std::printf("%-34s %7d %9lu %11.1f %9.1f %7.3f\n", what.c_str(), rate_, f.requests, f.measured_ms, f.wire_ms,
                    f.measured_ms / f.wire_ms);
    }

private:
    Figure measure_once(const std::function<bool()>& op) {
        sim_.ok("linestats");
        sim_.ok("history");
        const auto start = std::chrono::steady_clock::now();
        if (!op()) {
            std::fprintf(stderr, "operation failed\n");
            std::exit(1);
        }
        Figure f;
        f.measured_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::string stats = sim_.ok("linestats");
        unsigned long long rx = 0, tx = 0;
        std::sscanf(stats.c_str(), "rx=%llu tx=%llu", &rx, &tx);
        f.bytes = rx + tx;
        f.wire_ms = 1000.0 * 10.0 * static_cast<double>(f.bytes) / rate_;
        const std::string history = sim_.ok("history");
        for (char c : history) f.requests += c == ':';
        return f;
    }

    int32_t rate_;
    test::SimProcess sim_;
};

}  // namespace pexan::bench
