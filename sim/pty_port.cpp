/*
 * Creates the serial side as a pseudo-terminal: open() makes the master, keeps its slave open in
 * raw mode, measures how long one byte takes through the pty in each direction, and can publish
 * the slave path through a symlink. The simulator reads and writes the master. close() releases
 * both descriptors, and open() calls it first so that a reopen replaces the old pair.
 */
#include "pty_port.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <poll.h>
#include <vector>

#include "line_clock.h"
#include "posix_baud.h"

namespace pexan::sim {

PtyPort::~PtyPort() { close(); }

bool PtyPort::open(const std::string& link_path, std::string* error) {
    close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        close();
        return false;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        *error = "ptsname failed";
        close();
        return false;
    }
    slave_path_ = name;
    // If the slave cannot be opened here, raw mode and the delivery measurement are skipped and
    // open() still succeeds.
    slave_keep_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_keep_ >= 0) {
        // Raw until the host sets its own mode, so nothing is echoed back.
        termios tio{};
        if (::tcgetattr(slave_keep_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave_keep_, TCSANOW, &tio);
        }
        measure_delivery();
    }
    link_path_ = link_path;
    if (!link_path_.empty()) {
        // The link is made under a temporary name and renamed over the target, so the path never
        // goes missing while it is replaced; a stale temporary is unlinked first because symlink
        // fails on an existing name.
        const std::string tmp = link_path_ + ".new";
        ::unlink(tmp.c_str());
        if (::symlink(slave_path_.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), link_path_.c_str()) != 0) {
            *error = "cannot link " + link_path_ + ": " + std::strerror(errno);
            close();
            return false;
        }
    }
    return true;
}

namespace {

// Median time for one byte from `from` to `to`, or 0 when it cannot be told.
int64_t median_delivery(int from, int to) {
    std::vector<int64_t> samples;
    // 41 samples give a median at index 20; each byte written is read back, so the measurement
    // leaves the pty empty.
    for (int i = 0; i < 41; ++i) {
        // Idle first, as a line between bytes is: waking an idle reader is
        // what a real exchange pays.
        const timespec gap{0, 300'000};
        ::nanosleep(&gap, nullptr);
        const uint8_t byte = 0x55;
        const int64_t start = now_ns();
        // A failed write, a 100 ms poll timeout or a failed read returns 0, so no correction is
        // applied in that direction.
        if (::write(from, &byte, 1) != 1) return 0;
        pollfd p{to, POLLIN, 0};
        if (::poll(&p, 1, 100) != 1) return 0;
        uint8_t got = 0;
        if (::read(to, &got, 1) != 1) return 0;
        samples.push_back(now_ns() - start);
    }
    std::nth_element(samples.begin(), samples.begin() + 20, samples.end());
    return samples[20];
}

}  // namespace

void PtyPort::measure_delivery() {
    to_host_ns_ = median_delivery(master_, slave_keep_);
    from_host_ns_ = median_delivery(slave_keep_, master_);
}

void PtyPort::close() {
    if (slave_keep_ >= 0) ::close(slave_keep_);
    if (master_ >= 0) ::close(master_);
    slave_keep_ = master_ = -1;
}

int32_t PtyPort::host_rate() const { return master_ < 0 ? -1 : platform::read_line_rate(master_); }

}  // namespace pexan::sim
