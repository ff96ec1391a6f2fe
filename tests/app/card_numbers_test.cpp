// The card-number file format, the row numbering and the card number text.
#include <gtest/gtest.h>

#include <sstream>

#include "card_numbers.h"

namespace cardtool::test {
namespace {

using Lines = std::vector<std::string>;

// Collects each line read_card_numbers hands to the callback, in order.
Lines read(const std::string& content) {
    std::istringstream in(content);
    Lines lines;
    read_card_numbers(in, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

struct FileCase {
    const char* name;
    std::string content;
    Lines lines;
};
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class CardNumberFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(CardNumberFile, Loads) { EXPECT_EQ(read(GetParam().content), GetParam().lines); }

// CR alone is dropped rather than ending a line ("12\r34" gives "1234"), a line holding only
// blanks or control bytes such as 0x01 is skipped, and a Ctrl-Z met where a line starts, even
// after blanks, ends the file.
INSTANTIATE_TEST_SUITE_P(
    Files, CardNumberFile,
    ::testing::Values(
        FileCase{"LeadingBlanksAndEmptyLinesSkippedTrailingBlanksKept",
                 "2000123456789010\r\n\r\n  2000123456789011  \r\n",
                 {"2000123456789010", "2000123456789011  "}},
        FileCase{"Empty", "", {}},
        FileCase{"OnlyBlanksAndLineEnds", " \t\r\n\n  \r\n\x01", {}},
        FileCase{"LastLineWithoutLineEnd", "1111\n2222", {"1111", "2222"}},
        FileCase{"LfAlone", "1111\n2222\n", {"1111", "2222"}},
        FileCase{"CrNotFollowedByLfIsDropped", "12\r34\r\n56\r", {"1234", "56"}},
        FileCase{"BlanksInsideKept", "12 34\t56\n", {"12 34\t56"}},
        FileCase{"CtrlZBeforeALineEndsTheFile", "1111\r\n\x1a" "2222\r\n", {"1111"}},
        FileCase{"CtrlZAfterBlanksEndsTheFile", "1111\r\n  \x1a\r\n2222", {"1111"}},
        FileCase{"BytesKeptAsTheyAre", "卡号\xff\r\n", {"卡号\xff"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Pads with zeros to five digits and never cuts longer numbers: 123456 keeps all six.
TEST(RowCaption, AtLeastFiveDigits) {
    EXPECT_EQ(row_caption(1), "00001");
    EXPECT_EQ(row_caption(123), "00123");
    EXPECT_EQ(row_caption(99999), "99999");
    EXPECT_EQ(row_caption(123456), "123456");
}

// Each byte gives two characters, high half first: 0x20 gives '2' then '0'.
TEST(CardNumberText, PackedDigitsHighHalfFirst) {
    const uint8_t digits[8] = {0x20, 0x00, 0x12, 0x34, 0x56, 0x78, 0x90, 0x10};
    EXPECT_EQ(card_number_text(digits), "2000123456789010");
    // Halves above 9 are not letters but the characters after '9'.
    const uint8_t high[8] = {0xA0, 0x0B, 0xCD, 0xEF, 0xFF, 0x99, 0x00, 0x1A};
    EXPECT_EQ(card_number_text(high), ":00;<=>???99001:");
}

}  // namespace
}  // namespace cardtool::test
