// The card-number list's files beside the program, and the card buttons
// against the simulated reader.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "pexan.h"
#include "platform_error.h"
#include "program_state.h"
#include "sim_reader.h"
#include "tool.h"

namespace cardtool::test {
namespace {

using pexan::test::Link;
using pexan::test::SimReader;

namespace fs = std::filesystem;
using Shown = std::vector<std::string>;

// Gives each test an empty folder under the system temp directory, named by process id, as the
// program's folder; it is removed after the test.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("cardtool-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        EXPECT_TRUE(in) << name << " missing";
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path folder;
};

TEST_F(ProgramFolder, LoadNumbersTheRowsAndMarksThemNotIssued) {
    // A CRLF row, an empty line, and a row with blanks on both sides: the empty line is skipped,
    // the leading blanks dropped and the trailing ones kept.
    write("Orvia卡制卡数据16位.txt", "2000123456789010\r\n\r\n  2000123456789011  \r\n");
    Tool tool(folder);
    tool.handlers.Button1Click();
    tool.handlers.Button1Click();  // the list is cleared first, not doubled
    EXPECT_EQ(tool.window.rows, (std::vector<Row>{{"00001", "2000123456789010", "未发卡"},
                                                  {"00002", "2000123456789011  ", "未发卡"}}));
}

// The row present before the click must be gone even though the load then throws.
TEST_F(ProgramFolder, MissingFileIsAPlatformErrorAfterTheListWasCleared) {
    Tool tool(folder);
    tool.window.rows = {{"00001", "x", "未发卡"}};
    EXPECT_THROW(tool.handlers.Button1Click(), PlatformError);
    EXPECT_TRUE(tool.window.rows.empty());
}

TEST_F(ProgramFolder, SaveWritesEachStatusToItsFile) {
    write("Orvia卡制卡数据16位.txt", "1111\n2222  \n3333");
    Tool tool(folder);
    tool.handlers.Button1Click();
    tool.handlers.Button4Click();
    // Every saved line ends in CRLF, even the last row that had no line end in the input; the
    // issued file is written even when empty.
    EXPECT_EQ(read("未发卡.txt"), "1111\r\n2222  \r\n3333\r\n");
    EXPECT_EQ(read("已发卡.txt"), "");

    // Nothing in the program marks a row issued; saving still goes by status.
    tool.window.rows[1].status = "已发卡";
    // A row with any other status goes into neither file.
    tool.window.rows.push_back({"00004", "4444", "other"});
    tool.handlers.Button4Click();
    EXPECT_EQ(read("已发卡.txt"), "2222  \r\n");
    EXPECT_EQ(read("未发卡.txt"), "1111\r\n3333\r\n");
}

TEST_F(ProgramFolder, SaveIntoAFolderThatIsNotThereIsAPlatformError) {
    // The subfolder is never created, so the status files cannot be written there.
    Tool tool(folder / "gone");
    EXPECT_THROW(tool.handlers.Button4Click(), PlatformError);
}

TEST(CardButtons, WriteNeedsAVerifiedCardThenReadShowsTheNumber) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.state().LastStatus = 55;
    tool.handlers.Button3Click();  // no PSC presented: the card refuses
    EXPECT_EQ(tool.state().LastStatus, 55) << "the write's result is not stored";
    // Button7 verifies the PSC (its message is the second shown), after which the second Button3
    // write succeeds.
    tool.handlers.Button7Click();
    tool.handlers.Button3Click();
    // Reading sets ReaderAddress back to 0 before talking to the reader.
    tool.state().ReaderAddress = 9;
    tool.handlers.Button2Click();
    EXPECT_EQ(tool.state().ReaderAddress, 0);
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:写入卡片数据失败", "Plain: 校验密码成功", "Plain:写入卡片数据成功",
                                          "Log:读卡片数据成功,卡号：2000123456789010"}));
}

TEST(CardButtons, ReadShowsHalvesAboveNineAsTheCharactersAfterNine) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    std::string psc = "FFFFFF";
    // Verifies PSC FFFFFF and writes 8 bytes at card address 36 straight through the library,
    // before the tool is made.
    ASSERT_EQ(comp_key_hex(0, 3, psc.data()), 0);
    const uint8_t bytes[8] = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
    ASSERT_EQ(write_42(0, 36, 8, bytes), 0);
    Tool tool;
    tool.handlers.Button2Click();
    // Each half above 9 becomes the character that many places past '0': 0xA is ':', 0xB ';', up
    // to 0xF '?'.
    EXPECT_EQ(tool.window.log(), (std::vector<std::string>{"读卡片数据成功,卡号：:;<=>?0123456789"}));
}

TEST(CardButtons, FailedReadShowsNothing) {
    // No simulator is running, so the read fails and nothing is shown.
    Tool tool;
    tool.handlers.Button2Click();
    EXPECT_NE(tool.state().LastStatus, 0);
    EXPECT_TRUE(tool.window.shown().empty());
}

TEST(CardButtons, PresenceTest) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.handlers.Button9Click();
    // The simulator's remove command takes the card out of the slot.
    reader.sim().ok("remove");
    tool.handlers.Button9Click();
    // With the connection closed the status read fails, yet the same no-card message appears.
    close_reader();
    tool.handlers.Button9Click();  // a failed status read counts as no card
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain:检测到卡片", "Plain:没有检测到卡片", "Plain:没有检测到卡片"}));
    EXPECT_NE(tool.state().LastStatus, 0);
}

TEST(CardStatus, TheFlagIsReadAsSixteenBits) {
    // The flag's bytes as a host of either byte order stores them.
    ProgramState state;
    // A non-zero byte in either position makes the card present, so the check holds on either byte
    // order.
    for (const auto& [bytes, present] : {std::pair{std::array<uint8_t, 2>{0, 0}, false},
                                         std::pair{std::array<uint8_t, 2>{1, 0}, true},
                                         std::pair{std::array<uint8_t, 2>{0, 1}, true}}) {
        state.CardStatus[0] = bytes[0];
        state.CardStatus[1] = bytes[1];
        EXPECT_EQ(state.card_present(), present) << int{bytes[0]} << " " << int{bytes[1]};
    }
}

}  // namespace
}  // namespace cardtool::test
