// A progress line for long transfers: bytes, rate and time left, redrawn in
// place on standard error. Drawn only when standard error is a terminal, so
// logs and pipes get nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace pexan::cli {

class ProgressBar {
public:
    // Draws nothing when `enabled` is false.
    ProgressBar(std::string label, uint64_t total, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(uint64_t done);
    // Final frame and a line break; also run by the destructor.
    void finish();

    // True when standard error is a terminal and the transfer is long
    // enough for a bar to be worth its line.
    static bool wanted(uint64_t total);

private:
    void draw(bool final);

    std::string label_;
    uint64_t total_;
    uint64_t done_ = 0;
    bool enabled_;
    bool finished_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
};

// "12.3 KiB", "540.7 KiB", "1.2 MiB", "812 B".
std::string format_bytes(double bytes);
// "0:42", "1:05:00".
std::string format_duration(double seconds);

}  // namespace pexan::cli
