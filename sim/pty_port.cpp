#include "pty_port.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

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
    slave_keep_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_keep_ >= 0) {
        // Raw until the host sets its own mode, so nothing is echoed back.
        termios tio{};
        if (::tcgetattr(slave_keep_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave_keep_, TCSANOW, &tio);
        }
    }
    link_path_ = link_path;
    if (!link_path_.empty()) {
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

void PtyPort::close() {
    if (slave_keep_ >= 0) ::close(slave_keep_);
    if (master_ >= 0) ::close(master_);
    slave_keep_ = master_ = -1;
}

int32_t PtyPort::host_rate() const { return master_ < 0 ? -1 : platform::read_line_rate(master_); }

}  // namespace pexan::sim
