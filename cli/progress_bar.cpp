/*
 * Formats byte counts and durations and draws a one-line progress bar on standard error. A
 * ProgressBar notes its start time when built and, if enabled, draws a first frame at once. update
 * stores the latest count and redraws only when kRedrawEvery has passed since the last frame.
 * finish draws a final frame showing elapsed time and ends the line, and it runs only once whether
 * it is called directly or by the destructor. draw reads done_, total_ and start_, and resets
 * last_draw_, which is what update's throttle checks.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace pexan::cli {

namespace {

// Transfers below this many bytes get no bar from wanted(), even on a terminal.
constexpr uint64_t kSmallestWorthABar = 2048;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 24;

}  // namespace

std::string format_bytes(double bytes) {
    char text[32];
    // Units step at 1024: 812 gives "812 B", 1536 gives "1.5 KiB", 1258291 gives "1.2 MiB"; there
    // is no unit above MiB.
    if (bytes < 1024) std::snprintf(text, sizeof text, "%.0f B", bytes);
    else if (bytes < 1024 * 1024) std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024);
    else std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024 * 1024));
    return text;
}

std::string format_duration(double seconds) {
    // Negative input clamps to zero and the rest rounds to whole seconds: 3725.4 becomes 3725,
    // printed "1:02:05"; 65 prints "1:05".
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

bool ProgressBar::wanted(uint64_t total) {
    return total >= kSmallestWorthABar && ::isatty(STDERR_FILENO) == 1;
}

ProgressBar::ProgressBar(std::string label, uint64_t total, bool enabled)
    : label_(std::move(label)), total_(total), enabled_(enabled), start_(std::chrono::steady_clock::now()) {
    if (enabled_) draw(false);
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t done) {
    done_ = done;
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_draw_ >= kRedrawEvery) draw(false);
}

void ProgressBar::finish() {
    if (finished_) return;
    finished_ = true;
    if (!enabled_) return;
    draw(true);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ProgressBar::draw(bool final) {
    // Stamped before anything is printed, so update's 100 ms spacing counts from the start of this
    // frame.
    last_draw_ = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(last_draw_ - start_).count();
    // A zero total counts as complete instead of dividing by zero. With 512 of 2048 bytes the
    // fraction is 0.25, giving 6 of 24 '#' marks and "25%".
    const double fraction = total_ ? static_cast<double>(done_) / static_cast<double>(total_) : 1.0;
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    // The rate stays zero until some time has passed, which selects the "--:-- left" tail below.
    const double rate = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
    std::string tail;
    if (final) {
        tail = "in " + format_duration(elapsed);
    } else if (rate > 0) {
        tail = format_duration(static_cast<double>(total_ - done_) / rate) + " left";
    } else {
        tail = "--:-- left";
    }
    // \r and erase-to-end keep it on one line however the numbers shrink.
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%% %s of %s  %s/s  %s", label_.c_str(), bar.c_str(),
                 static_cast<int>(fraction * 100), format_bytes(static_cast<double>(done_)).c_str(),
                 format_bytes(static_cast<double>(total_)).c_str(), format_bytes(rate).c_str(), tail.c_str());
    std::fflush(stderr);
}

}  // namespace pexan::cli
