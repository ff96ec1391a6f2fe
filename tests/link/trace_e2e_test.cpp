// The wire trace of a short session, on the serial line and on USB: every
// frame each way with its result, and never a PSC byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "pexan.h"
#include "sim_process.h"

using pexan::test::ScopedEnv;
using pexan::test::SimProcess;

namespace {

// A missing file reads as an empty string, because the unopened buffer yields no characters.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search restarts one past each hit, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The parameter picks the link: true opens over USB and false over the simulator's serial pty.
// Each test runs once on each link.
class Trace : public ::testing::TestWithParam<bool> {
protected:
    bool usb() const { return GetParam(); }
    // The reader is closed before the file is removed. Because the path includes the process id,
    // the file would otherwise stay behind after the run.
    void TearDown() override {
        close_reader();
        std::remove(path_.c_str());
    }
    int16_t open() {
        // USB takes no rate, so it passes 0. Serial opens the simulator's pty at 9600.
        return usb() ? open_reader(0, PEXAN_PORT_USB, 0) : open_reader_path(0, sim.pty().c_str(), 9600);
    }
    // A PSC with a 0x10, which the serial line doubles.
    SimProcess sim{{"--card", "sle4442:psc=10A53C"}};
    // CH375_SIM names the simulator's socket, which the USB open connects to.
    ScopedEnv usb_socket{"CH375_SIM", sim.usb()};
    std::string path_ = "/tmp/pexan-trace-" + std::to_string(::getpid()) + ".txt";
};

TEST_P(Trace, ASessionIsTracedWholeWithThePscMasked) {
    {
        // The variable is set only around the open. The trace file is taken at open and keeps
        // being written after the variable is restored.
        ScopedEnv trace("PEXAN_TRACE", path_);
        ASSERT_EQ(open(), 0);
    }
    const uint8_t psc[3] = {0x10, 0xA5, 0x3C};
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(comp_key(0, 3, psc), 0);
    uint8_t key[3] = {};
    // key[0] is the counter, so key[1] is the first PSC byte, 0xA5.
    EXPECT_EQ(read_key(0, 3, key), 0);  // the security memory: counter, then the PSC
    EXPECT_EQ(key[1], 0xA5);
    const uint8_t other[3] = {0x10, 0xA5, 0x3D};
    // The wrong PSC differs only in its last byte. The trace still records the reader's status 06
    // and result 6 for it.
    EXPECT_EQ(comp_key(0, 3, other), -15);
    // The simulator spoils the check of its next answer, so the status poll fails with -3 and the
    // trace shows a fault line.
    sim.ok("fault badcheck");
    EXPECT_EQ(get_status(0, &flag), -3);
    // Every request the simulator received must appear as exactly one send line, one receive line
    // and one result line.
    const auto requests = sim.requests().size();
    close_reader();

    const std::string text = read_file(path_);
    SCOPED_TRACE(text);
    EXPECT_EQ(count(text, "open "), 1u);
    EXPECT_EQ(count(text, "send command"), requests);
    EXPECT_EQ(count(text, "receive "), requests);
    EXPECT_EQ(count(text, "result "), requests);
    // Each line starts with a monotonic time stamp.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_search(line, std::regex("^[0-9]+\\.[0-9]{6} "))) << line;

    // The same status frame differs between links: on serial it carries an extra 10 before the
    // closing 03.
    const std::string wire_status = usb() ? "wire 02 00 74 00 74 03" : "wire 02 00 74 00 74 10 03";
    EXPECT_NE(text.find("send command 74, data - | " + wire_status), std::string::npos);
    EXPECT_NE(text.find("receive status 00, data -"), std::string::npos);
    // Both verifies, with the right and the wrong PSC, match this one masked line, so the trace
    // cannot tell them apart. On the wire, a fourth byte past the three PSC bytes is masked too.
    EXPECT_EQ(count(text, "send command 7A, data 25 00 00 03 ** ** ** | wire 02 00 7A 07 25 00 00 03 ** ** ** **"), 2u);
    // In the read_key answer the counter 07 shows, while the three PSC bytes are masked.
    EXPECT_NE(text.find("receive status 00, data 07 ** ** **"), std::string::npos);  // 3 attempts before the wrong PSC
    EXPECT_NE(text.find("receive status 06, data -"), std::string::npos) << "the reader refuses the wrong PSC";
    EXPECT_NE(text.find("result 6"), std::string::npos);
    EXPECT_NE(text.find("receive fault -3"), std::string::npos);
    EXPECT_NE(text.find("result -3"), std::string::npos);
    // No PSC byte, the wrong PSC's last byte, or the serial doubling of the 0x10 before A5 may
    // appear anywhere in the text.
    for (const char* secret : {"A5", "3C", "3D", "10 10 A5"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_P(Trace, NothingIsWrittenOnceTheVariableIsUnset) {
    {
        ScopedEnv trace("PEXAN_TRACE", path_);
        ASSERT_EQ(open(), 0);
    }
    close_reader();
    const std::string before = read_file(path_);
    // The one-argument ScopedEnv unsets the variable for its scope, so this open must not pick up
    // the trace file again.
    ScopedEnv unset("PEXAN_TRACE");
    ASSERT_EQ(open(), 0);
    int16_t flag = 0;
    EXPECT_EQ(get_status(0, &flag), 0);
    close_reader();
    // The file must be unchanged byte for byte: the second session added nothing.
    EXPECT_EQ(read_file(path_), before);
}

// The suffixes Serial and Usb name each run after its link.
INSTANTIATE_TEST_SUITE_P(Links, Trace, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Usb" : "Serial"; });

}  // namespace
