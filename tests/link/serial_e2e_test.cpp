// The library against the simulated reader over a real pseudo-terminal:
// what only a POSIX terminal shows (locks, modes, rates without a termios
// constant, names through the environment). The cases every system shares
// are in link_cases.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "local_bench.h"
#include "pexan.h"
#include "usb_testbed.h"

using pexan::test::AnotherUser;
using pexan::test::ScopedEnv;
using pexan::test::SerialLink;
using pexan::test::SimProcess;
using pexan::test::local_process;

namespace {

// While it lives, this thread lacks CAP_SYS_ADMIN, with which root opens a
// terminal that another program holds exclusively.
class WithoutAdminRights {
public:
    // If capget fails, nothing is changed and the destructor restores nothing. Only the effective
    // CAP_SYS_ADMIN bit is cleared; the permitted set is kept, so the later capset can raise it
    // again.
    WithoutAdminRights() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        // Version 3 splits the capability bits over two 32-bit words, and CAP_TO_INDEX picks the
        // word that holds CAP_SYS_ADMIN.
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective &= ~CAP_TO_MASK(CAP_SYS_ADMIN);
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    // Restores the saved sets only when the reduction took effect.
    ~WithoutAdminRights() {
        if (changed_) (void)::syscall(SYS_capset, &header_, saved_);
    }
    // A copy would restore the saved sets a second time when it is destroyed.
    WithoutAdminRights(const WithoutAdminRights&) = delete;
    WithoutAdminRights& operator=(const WithoutAdminRights&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// Opens the terminal as any other program would (no lock taken); the errno
// of a refusal, or 0.
int plain_open_error(const std::string& path) {
    WithoutAdminRights plain_user;
    // O_NONBLOCK keeps the open from waiting on the line, and O_NOCTTY keeps the terminal from
    // becoming this process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // errno is taken before close, which could overwrite it.
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    return error;
}

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// With the card removed, the status call still succeeds with flag 0. power_on's 249 is the
// reader's own status handed back unchanged.
TEST_F(SerialLink, StatusWithoutCardAndWithOtherStatus) {
    SimProcess& sim = local_process(*bench_);
    open_com1();
    sim.ok("remove");
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(power_on(0), 249);  // the reader's own status passes through
    sim.ok("insert sle4442");
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
}

// After stop, nothing answers, so get_status gives -3 and clears the flag.
TEST_F(SerialLink, StatusWithTheReaderGone) {
    SimProcess& sim = local_process(*bench_);
    open_com1();
    sim.stop();
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(flag, 0);
}

TEST_F(SerialLink, BeepReadsTheAnswerAfterTheDuration) {
    SimProcess& sim = local_process(*bench_);
    open_com1();
    auto start = Clock::now();
    // The test expects at least 250 ms for a duration of 25, which is ten ms per unit. The history
    // shows command 36 carrying 25 as hex 19.
    EXPECT_EQ(cmd_beep(0, 25), 0);
    EXPECT_GE(ms_since(start), 250);
    EXPECT_EQ(sim.ok("history"), "36:1900");
}

TEST_F(SerialLink, VersionLongerThanTheBufferIsRefused) {
    open_com1();
    uint8_t version[8];
    std::memset(version, 0xEE, sizeof version);
    // An 8-byte buffer cannot hold the 16-character version, so the answer is refused and not one
    // byte is written. A room of 0 is refused too.
    EXPECT_EQ(read_version(0, 8, version), -3);
    for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(read_version(0, 0, version), -3);
}

TEST_F(SerialLink, ShorterAnswerIsStillAValidFrame) {
    SimProcess& sim = local_process(*bench_);
    open_com1();
    // The answer is cut by 6 bytes: the 16-character "SIM-READER V2.10" becomes the 10-character
    // "SIM-READER", still framed correctly.
    sim.ok("fault shorter arg=6");
    uint8_t version[20] = {};
    EXPECT_EQ(read_version(0, 18, version), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "SIM-READER");
}

TEST_F(SerialLink, SecondOpenOfAHeldPortIsRefused) {
    SimProcess& sim = local_process(*bench_);
    const int other = ::open(sim.pty().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    // An exclusive flock on a second descriptor makes the library's open fail with -5. Once that
    // descriptor is closed, the open succeeds.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 9600), -5);
    ::close(other);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 9600), 0);
}

TEST_F(SerialLink, APlainOpenOfTheHeldPortIsRefusedUntilItIsClosed) {
    SimProcess& sim = local_process(*bench_);
    open_com1();
    // While the library holds the port, even an open that takes no lock gets EBUSY. Admin rights
    // are dropped because root would get past the hold.
    EXPECT_EQ(plain_open_error(sim.pty()), EBUSY);
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(plain_open_error(sim.pty()), 0);
    // Refused by our own failed open, it is free again too.
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 0), -34);
    EXPECT_EQ(plain_open_error(sim.pty()), 0);
}

TEST_F(SerialLink, APortTheUserMayNotOpenIsNotHeldButCannotBeOpened) {
    SimProcess& sim = local_process(*bench_);
    struct stat before {};
    ASSERT_EQ(::stat(sim.pty().c_str(), &before), 0);
    // Mode 0 keeps the other user from opening the terminal. The old mode is put back before the
    // EXPECTs, so a failed check cannot leave the terminal unreadable.
    ASSERT_EQ(::chmod(sim.pty().c_str(), 0), 0);
    int16_t rc = 0;
    {
        // The open runs as the other user only inside this scope. The chmod that restores the mode
        // runs after it, as the test's own user.
        AnotherUser user;
        rc = open_reader_path(0, sim.pty().c_str(), 9600);
    }
    ::chmod(sim.pty().c_str(), before.st_mode & 07777);
    EXPECT_EQ(rc, -32);
    char reason[200] = {};
    pexan_last_open_error(reason, sizeof reason);
    EXPECT_EQ(std::string(reason), sim.pty() + ": permission denied; add yourself to the dialout group");
}

TEST_F(SerialLink, OpenFailures) {
    SimProcess& sim = local_process(*bench_);
    // Distinct codes: -32 for a missing path, -33 for a file that is not a terminal, and -34 for a
    // rate of zero or below.
    EXPECT_EQ(open_reader_path(0, "/dev/does-not-exist", 9600), -32);
    EXPECT_EQ(open_reader_path(0, "/dev/null", 9600), -33);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 0), -34);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), -9600), -34);
    EXPECT_EQ(close_reader(), -35);  // each failure left the port closed
    // ... and so a fresh open succeeds.
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 9600), 0);
}

std::string last_open_error() {
    // Prefilled so that a call which writes nothing shows up. The returned length must equal the
    // text actually written.
    char text[160] = "untouched";
    const int32_t length = pexan_last_open_error(text, sizeof text);
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(text)));
    return text;
}

TEST_F(SerialLink, AFailedOpenKeepsItsReasonUntilTheNextOpen) {
    EXPECT_EQ(open_reader_path(0, "/dev/does-not-exist", 9600), -32);
    EXPECT_EQ(last_open_error(), "/dev/does-not-exist: No such file or directory");
    EXPECT_EQ(open_reader_path(0, "/dev/null", 9600), -33);
    EXPECT_EQ(last_open_error(), "not a serial port (its settings cannot be read)");
    // A short buffer gets a terminated prefix; the result tells the full length.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    // 47 is the full length of "not a serial port (its settings cannot be read)". The 5-byte
    // buffer gets 4 characters and the terminator.
    EXPECT_EQ(pexan_last_open_error(small, sizeof small), 47);
    EXPECT_STREQ(small, "not ");
    // A null buffer of size 0 still reports the length.
    EXPECT_EQ(pexan_last_open_error(nullptr, 0), 47);
    // A successful open clears the kept reason.
    open_com1();
    EXPECT_EQ(last_open_error(), "");
}

TEST_F(SerialLink, AnyRateIsSetExactly) {
    SimProcess& sim = local_process(*bench_);
    // 14400 and 28800 have no termios constant; the simulator only answers
    // when the host's rate is exactly its own.
    for (int32_t rate : {14400, 28800, 115200}) {
        SCOPED_TRACE(rate);
        // The simulator is set to each rate before the host opens at it, so an answer proves the
        // two rates match.
        sim.ok("rate " + std::to_string(rate));
        ASSERT_EQ(open_reader_path(0, sim.pty().c_str(), rate), 0);
        int16_t flag = 0;
        EXPECT_EQ(get_status(0, &flag), 0);
        EXPECT_EQ(flag, 1);
        // Closed each round, so the next open_reader_path finds the port free.
        close_reader();
    }
}

TEST_F(SerialLink, PortNamesResolveThroughTheEnvironment) {
    SimProcess& sim = local_process(*bench_);
    ScopedEnv com3("PEXAN_COM3", sim.pty());
    // Selectors count from 0, so selector 2 reads PEXAN_COM3.
    EXPECT_EQ(open_reader(0, 2, 9600), 0);
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(close_reader(), 0);
    ScopedEnv com12("PEXAN_COM12", sim.pty());
    EXPECT_EQ(open_reader(0, 11, 9600), 0);  // the "\\.\COM12" form
    EXPECT_EQ(close_reader(), 0);
    ScopedEnv com1("PEXAN_COM1", sim.pty());
    EXPECT_EQ(open_reader(0, 55, 9600), 0);  // unknown selectors open COM1
}

TEST_F(SerialLink, SetBaudCodes) {
    SimProcess& sim = local_process(*bench_);
    open_com1();
    const struct {
        int32_t rate;
        const char* request;
    } cases[] = {{14400, "38:00020104 58:"}, {9600, "38:00020103 58:"}, {600, "38:00020103 58:"}};
    for (const auto& c : cases) {
        // set_baud may move the simulator to a new rate while the host port stays at 9600, so each
        // round puts the simulator back at 9600 to keep it answering.
        sim.ok("rate 9600");
        EXPECT_EQ(set_baud(0, c.rate), 0);
        EXPECT_EQ(sim.ok("history"), c.request);
    }
}

}  // namespace
