// The library against the simulated reader over a real pseudo-terminal.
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

#include "pexan.h"
#include "sim_process.h"
#include "usb_testbed.h"

using pexan::test::AnotherUser;
using pexan::test::ScopedEnv;
using pexan::test::SimProcess;

namespace {

// While it lives, this thread lacks CAP_SYS_ADMIN, with which root opens a
// terminal that another program holds exclusively.
class WithoutAdminRights {
public:
    WithoutAdminRights() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective &= ~CAP_TO_MASK(CAP_SYS_ADMIN);
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutAdminRights() {
        if (changed_) (void)::syscall(SYS_capset, &header_, saved_);
    }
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
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    return error;
}

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class SerialLink : public ::testing::Test {
protected:
    void open_at(int32_t baud = 9600) { ASSERT_EQ(open_reader_path(0, sim.pty().c_str(), baud), 0); }
    void TearDown() override { close_reader(); }
    SimProcess sim{{"--card", "sle4442", "--no-usb"}};
};

TEST_F(SerialLink, ReaderCommandsAnswer) {
    open_at();
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    uint8_t version[20] = {};
    EXPECT_EQ(read_version(0, 18, version), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "SIM-READER V2.10");
    EXPECT_EQ(power_on(0), 0);
    EXPECT_EQ(power_off(0), 0);
    EXPECT_EQ(cmd_beep(0, 16), 0);  // 0x10 in the data is doubled on the line
    EXPECT_EQ(sim.ok("history"), "74: 65: 71: 72: 36:1000");
    EXPECT_EQ(eject_card(0), 0);
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
}

TEST_F(SerialLink, StatusWithoutCardAndWithOtherStatus) {
    open_at();
    sim.ok("remove");
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(power_on(0), 249);  // the reader's own status passes through
    sim.ok("insert sle4442");
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(SerialLink, StatusWithTheReaderGone) {
    open_at();
    sim.stop();
    int16_t flag = -1;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(flag, 0);
}

TEST_F(SerialLink, BeepReadsTheAnswerAfterTheDuration) {
    open_at();
    auto start = Clock::now();
    EXPECT_EQ(cmd_beep(0, 25), 0);
    EXPECT_GE(ms_since(start), 250);
    EXPECT_EQ(sim.ok("history"), "36:1900");
}

TEST_F(SerialLink, VersionLongerThanTheBufferIsRefused) {
    open_at();
    uint8_t version[8];
    std::memset(version, 0xEE, sizeof version);
    EXPECT_EQ(read_version(0, 8, version), -3);
    for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(read_version(0, 0, version), -3);
}

// Each fault the reader's answer can carry gives its code, leaves the
// destination untouched, and the next exchange works again.
TEST_F(SerialLink, AnswerFaultsGiveTheirCodes) {
    open_at();
    const struct {
        const char* fault;
        int16_t code;
        long min_ms;
    } cases[] = {
        {"silent", -3, 1400},  // two reads of 700 ms go by without a byte
        {"stray", -3, 0},
        {"badcheck", -3, 0},
        {"undoubled", -3, 0},
        {"longlength", -3, 0},
        {"noend", -3, 1400},
        {"wrongend", -3, 0},
        {"truncate", -7, 1400},
        {"delay arg=2000", -3, 1400},
        {"longer arg=40", -3, 0},   // more than the 18 bytes of room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.ok(std::string("fault ") + c.fault);
        uint8_t version[20];
        std::memset(version, 0xEE, sizeof version);
        const auto start = Clock::now();
        EXPECT_EQ(read_version(0, 18, version), c.code);
        const long took = ms_since(start);
        EXPECT_GE(took, c.min_ms);
        EXPECT_LT(took, c.min_ms + 900);  // never past the byte time-out (plus scheduling)
        for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
        if (std::strncmp(c.fault, "delay", 5) == 0) usleep(800 * 1000);  // let the late answer pass
        EXPECT_EQ(read_version(0, 18, version), 0);
    }
}

TEST_F(SerialLink, ShorterAnswerIsStillAValidFrame) {
    open_at();
    sim.ok("fault shorter arg=6");
    uint8_t version[20] = {};
    EXPECT_EQ(read_version(0, 18, version), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "SIM-READER");
}

TEST_F(SerialLink, DisconnectMidAnswer) {
    open_at();
    sim.ok("fault disconnect arg=3");
    uint8_t version[20];
    std::memset(version, 0xEE, sizeof version);
    const int16_t rc = read_version(0, 18, version);
    EXPECT_TRUE(rc == -8 || rc == -7) << rc;  // the port fails, or goes quiet
    for (uint8_t b : version) EXPECT_EQ(b, 0xEE);
}

TEST_F(SerialLink, CloseTwice) {
    open_at();
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(close_reader(), -35);
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -3);  // nothing reaches a closed handle
}

TEST_F(SerialLink, SecondOpenOfAHeldPortIsRefused) {
    const int other = ::open(sim.pty().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 9600), -5);
    ::close(other);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 9600), 0);
}

TEST_F(SerialLink, APlainOpenOfTheHeldPortIsRefusedUntilItIsClosed) {
    open_at();
    EXPECT_EQ(plain_open_error(sim.pty()), EBUSY);
    EXPECT_EQ(close_reader(), 0);
    EXPECT_EQ(plain_open_error(sim.pty()), 0);
    // Refused by our own failed open, it is free again too.
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 0), -34);
    EXPECT_EQ(plain_open_error(sim.pty()), 0);
}

TEST_F(SerialLink, APortTheUserMayNotOpenIsNotHeldButCannotBeOpened) {
    struct stat before {};
    ASSERT_EQ(::stat(sim.pty().c_str(), &before), 0);
    ASSERT_EQ(::chmod(sim.pty().c_str(), 0), 0);
    int16_t rc = 0;
    {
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
    EXPECT_EQ(open_reader_path(0, "/dev/does-not-exist", 9600), -32);
    EXPECT_EQ(open_reader_path(0, "/dev/null", 9600), -33);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 0), -34);
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), -9600), -34);
    EXPECT_EQ(close_reader(), -35);  // each failure left the port closed
    // ... and so a fresh open succeeds.
    EXPECT_EQ(open_reader_path(0, sim.pty().c_str(), 9600), 0);
}

std::string last_open_error() {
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
    EXPECT_EQ(pexan_last_open_error(small, sizeof small), 47);
    EXPECT_STREQ(small, "not ");
    EXPECT_EQ(pexan_last_open_error(nullptr, 0), 47);
    open_at();
    EXPECT_EQ(last_open_error(), "");
}

TEST_F(SerialLink, AnyRateIsSetExactly) {
    // 14400 and 28800 have no termios constant; the simulator only answers
    // when the host's rate is exactly its own.
    for (int32_t rate : {14400, 28800, 115200}) {
        SCOPED_TRACE(rate);
        sim.ok("rate " + std::to_string(rate));
        ASSERT_EQ(open_reader_path(0, sim.pty().c_str(), rate), 0);
        int16_t flag = 0;
        EXPECT_EQ(get_status(0, &flag), 0);
        EXPECT_EQ(flag, 1);
        close_reader();
    }
}

TEST_F(SerialLink, WrongRateGetsNoAnswer) {
    open_at(19200);
    int16_t flag = 1;
    EXPECT_EQ(get_status(0, &flag), -3);
    EXPECT_EQ(flag, 0);
}

TEST_F(SerialLink, PortNamesResolveThroughTheEnvironment) {
    ScopedEnv com3("PEXAN_COM3", sim.pty());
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

TEST_F(SerialLink, CheckBaudFindsNineSixHundred) {
    ScopedEnv com1("PEXAN_COM1", sim.pty());
    EXPECT_EQ(check_baud(0, 0), 9600);
    EXPECT_EQ(close_reader(), -35);  // left closed
    sim.ok("remove");
    EXPECT_EQ(check_baud(0, 0), 9600);  // with or without a card
}

TEST_F(SerialLink, CheckBaudReturnsTheOpenCodeAtOnce) {
    ScopedEnv com1("PEXAN_COM1", "/dev/does-not-exist");
    const auto start = Clock::now();
    EXPECT_EQ(check_baud(0, 0), -32);
    EXPECT_LT(ms_since(start), 200);
}

TEST_F(SerialLink, SetBaudThenCheckBaudFindsTheNewRate) {
    open_at();
    EXPECT_EQ(set_baud(0, 19200), 0);
    EXPECT_EQ(sim.ok("history"), "38:00020105 58:");
    // The host port keeps its old rate until opened again: the reader no longer answers.
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), -3);
    close_reader();
    ScopedEnv com1("PEXAN_COM1", sim.pty());
    EXPECT_EQ(check_baud(0, 0), 19200);
}

TEST_F(SerialLink, SetBaudCodes) {
    open_at();
    const struct {
        int32_t rate;
        const char* request;
    } cases[] = {{14400, "38:00020104 58:"}, {9600, "38:00020103 58:"}, {600, "38:00020103 58:"}};
    for (const auto& c : cases) {
        sim.ok("rate 9600");
        EXPECT_EQ(set_baud(0, c.rate), 0);
        EXPECT_EQ(sim.ok("history"), c.request);
    }
}

TEST(SerialCheckBaud, FindsAFastReader) {
    SimProcess sim{{"--baud", "115200", "--no-usb"}};
    ScopedEnv com1("PEXAN_COM1", sim.pty());
    EXPECT_EQ(check_baud(0, 0), 115200);
    EXPECT_EQ(close_reader(), -35);
}

TEST(SerialCheckBaud, NoReaderGivesMinusEighteen) {
    SimProcess sim{{"--baud", "600", "--no-usb"}};
    ScopedEnv com1("PEXAN_COM1", sim.pty());
    EXPECT_EQ(check_baud(0, 0), -18);
    EXPECT_EQ(close_reader(), -35);
}

}  // namespace
