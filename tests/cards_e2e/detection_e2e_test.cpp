// Every card test and the detection against every simulated family: the
// result, the power-downs, and the card's memory untouched.
#include <functional>

#include "byte_pattern.h"
#include "pexan.h"
#include "reader_test.h"

namespace pexan::test {
namespace {

struct CheckFn {
    const char* name;
    std::function<int16_t()> call;
};

const std::vector<CheckFn>& checks() {
    // Order matters: a row's power_offs minus one is taken as the index of its own test here, so
    // the entries must follow the order of kRows.
    static const std::vector<CheckFn> all = {
        {"check_28", [] { return check_28(0); }},         {"check_42", [] { return check_42(0); }},
        {"check_45d041", [] { return check_45d041(0); }}, {"check_24c64", [] { return check_24c64(0); }},
        {"check_24c32", [] { return check_24c32(0); }},   {"check_24c16", [] { return check_24c16(0); }},
        {"check_24c08", [] { return check_24c08(0); }},   {"check_24c04", [] { return check_24c04(0); }},
        {"check_24c02", [] { return check_24c02(0); }},   {"check_24c01a", [] { return check_24c01a(0); }},
    };
    return all;
}

struct Row {
    const char* card;      // simulator description, "" for an empty slot
    int16_t detected;      // check_cardtype
    int power_offs;        // power_off requests check_cardtype sends
    int16_t at45_result;   // check_45d041 passes the reader's status through
};

// Index of the one test that passes in checks(), or -1.
int own_check(const Row& row) { return row.detected == 0 ? -1 : row.power_offs - 1; }

// Each card's power_offs is one more than the index of its own test in checks(), e.g. 24c16 has 6
// and check_24c16 sits at index 5.
const Row kRows[] = {
    {"sle4428", 0x33, 1, 5}, {"sle4442", 0x35, 2, 5}, {"at45d041", 0x0B, 3, 0},
    {"24c64", 7, 4, 5},      {"24c32", 6, 5, 5},      {"24c16", 5, 6, 5},
    {"24c08", 4, 7, 5},      {"24c04", 3, 8, 5},      {"24c02", 2, 9, 5},
    {"24c01a", 1, 10, 5},    {"", 0, 11, 249},
};

class Detection : public ::testing::TestWithParam<Row> {};

TEST_P(Detection, EveryTestAgainstThisCard) {
    const Row& row = GetParam();
    std::vector<std::string> args;
    // 24c cards get the fill option appended; rfind at 0 is a starts-with test. An empty row
    // passes no card at all.
    if (*row.card) args.insert(args.end(), {"--card", std::string(row.card) + (std::string(row.card).rfind("24c", 0) == 0 ? ":fill=3C" : "")});
    SimReader reader(Link::Serial, args);
    SimProcess& sim = reader.sim();
    // With no card there is nothing to snapshot, so the image checks compare nothing.
    auto image = [&] { return *row.card ? sim.ok("snapshot") : std::string(); };
    const std::string before = image();

    for (int i = 0; i < static_cast<int>(checks().size()); ++i) {
        const std::string name = checks()[i].name;
        SCOPED_TRACE(name);
        // Every test but the card's own must return -10, including on the empty slot where
        // own_check is -1.
        int16_t expected = i == own_check(row) ? 0 : -10;
        // check_45d041 instead returns the reader's status, row.at45_result: 5 for most cards
        // here, 249 for the empty slot.
        if (name == "check_45d041" && i != own_check(row)) expected = row.at45_result;
        EXPECT_EQ(checks()[i].call(), expected);
        EXPECT_EQ(image(), before) << "the test changed the card";
    }
    // Read once before detection so the history read below, whose entries are counted, holds only
    // check_cardtype's requests.
    sim.ok("history");
    EXPECT_EQ(check_cardtype(0), row.detected);
    const std::string history = sim.ok("history");
    int offs = 0;
    // Each '72:' entry is one power_off request; searching on from at + 1 counts every occurrence.
    for (std::size_t at = history.find("72:"); at != std::string::npos; at = history.find("72:", at + 1)) ++offs;
    EXPECT_EQ(offs, row.power_offs);
    EXPECT_EQ(image(), before) << "detection changed the card";
}

void PrintTo(const Row& row, std::ostream* os) { *os << (*row.card ? row.card : "no card"); }

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return *info.param.card ? std::string("card_") + info.param.card : std::string("no_card");
}

INSTANTIATE_TEST_SUITE_P(Families, Detection, ::testing::ValuesIn(kRows), row_name);

// Detection over each link, with the cards of the table in turn.
class DetectionOverLinks : public ReaderTest {};

// One simulator for the whole table: the card is removed and the row's card inserted before each
// detection, so the empty row leaves the slot empty.
TEST_P(DetectionOverLinks, FindsEachFamily) {
    start("sle4428");
    for (const Row& row : kRows) {
        SCOPED_TRACE(*row.card ? row.card : "no card");
        sim().ok("remove");
        if (*row.card) sim().ok(std::string("insert ") + row.card);
        EXPECT_EQ(check_cardtype(0), row.detected);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, DetectionOverLinks, all_links(), link_case_name);

// With no reader open, every test fails through the link rather than the card.
TEST(DetectionBrokenLink, EveryTestFailsAndNothingIsDetected) {
    close_reader();  // nothing open: every exchange fails
    for (const auto& c : checks()) {
        SCOPED_TRACE(c.name);
        const int16_t rc = c.call();
        if (std::string(c.name) == "check_45d041") EXPECT_LT(rc, 0);  // the link code, passed through
        else EXPECT_EQ(rc, -10);
    }
    EXPECT_EQ(check_cardtype(0), 0);
}

class EepromGuard : public ReaderTest {};

TEST_P(EepromGuard, Check24c16RestoresAddressFifteen) {
    start("24c16");
    const uint8_t value = 0x05;
    ASSERT_EQ(write_24c16(0, 15, 1, &value), 0);
    // Discards the requests logged so far, so the list taken next holds only check_24c16's.
    requests();
    EXPECT_EQ(check_24c16(0), 0);
    const auto reqs = requests();
    EXPECT_NE(std::find(reqs.begin(), reqs.end(), "76:0500000F0001"), reqs.end());
    // The test reads address 15 and writes the same 0x05 back, so the value set above survives, as
    // the read below confirms.
    EXPECT_NE(std::find(reqs.begin(), reqs.end(), "75:0500000F000105"), reqs.end());
    uint8_t back = 0;
    ASSERT_EQ(read_24c16(0, 15, 1, &back), 0);
    EXPECT_EQ(back, 0x05);
}

// On the smaller chip the test gives -10 after reading address 15 and sends no write there.
TEST_P(EepromGuard, Check24c16NeverWritesAddressFifteenOnA24c08) {
    start("24c08");
    EXPECT_EQ(check_24c16(0), -10);
    const auto reqs = requests();
    EXPECT_NE(std::find(reqs.begin(), reqs.end(), "76:0500000F0001"), reqs.end());
    EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](auto& r) { return r.rfind("75:0500000F", 0) == 0; }), 0);
}

TEST_P(EepromGuard, Check24c02RequestSequence) {
    start("24c02");
    const uint8_t top = 0x5A, mid = 0x10;
    ASSERT_EQ(write_24c02(0, 255, 1, &top), 0);
    ASSERT_EQ(write_24c02(0, 127, 1, &mid), 0);
    requests();
    EXPECT_EQ(check_24c02(0), 0);
    // 0x11 is mid plus one and 0x5B is top plus one; each probe write is followed by rereads, and
    // the last write of each group puts 0x5A back.
    const std::vector<std::string> want = {
        "76:020000FF0001", "76:0200007F0001", "75:020000FF000111", "76:020000FF0001", "76:0200007F0001",
        "75:020000FF00015A", "76:030001FF0001", "76:030000FF0001", "75:030001FF00015B", "76:030001FF0001",
        "76:030000FF0001", "75:030001FF00015A"};
    EXPECT_EQ(requests(), want);
}

TEST_P(EepromGuard, WholeMemoryRoundTrip24c64) {
    start("24c64");
    const auto data = pattern(8192, 11);
    // The memory is written and read in two 4096-byte halves.
    ASSERT_EQ(write_24c64(0, 0, 8192 / 2, data.data()), 0);
    ASSERT_EQ(write_24c64(0, 4096, 8192 / 2, data.data() + 4096), 0);
    std::vector<uint8_t> back(8192);
    ASSERT_EQ(read_24c64(0, 0, 8192 / 2, back.data()), 0);
    ASSERT_EQ(read_24c64(0, 4096, 8192 / 2, back.data() + 4096), 0);
    EXPECT_EQ(back, data);
}

INSTANTIATE_TEST_SUITE_P(Links, EepromGuard, all_links(), link_case_name);

class At45 : public ReaderTest {};

TEST_P(At45, RunAcrossPageBoundaries) {
    start("at45d041");
    const auto data = pattern(1000, 13);
    // Offsets run 0 to 263, as the range test shows, so 1000 bytes from page 5 offset 200 cover 64
    // bytes of page 5, pages 6 to 8 whole and 144 bytes of page 9.
    ASSERT_EQ(write_45d041(0, 5, 200, 1000, data.data()), 0);
    std::vector<uint8_t> back(1000);
    ASSERT_EQ(read_45d041(0, 5, 200, 1000, back.data()), 0);
    EXPECT_EQ(back, data);
    uint8_t reg = 0;
    ASSERT_EQ(readreg_45d041(0, &reg), 0);
    EXPECT_EQ(reg, 0x9C);
    std::vector<uint8_t> out(100);
    requests();
    ASSERT_EQ(read_45d041(0, 0, 240, 100, out.data()), 0);
    // After one status request, 100 bytes from offset 240 go as 48 at page 0 offset 0xF0, 48 at
    // page 1 offset 0x18 (240 + 48 - 264 = 24) and the last 4 at offset 0x48 = 72.
    const std::vector<std::string> want = {"7D:15", "76:15000000F030", "76:150001001830", "76:150001004804"};
    EXPECT_EQ(requests(), want);
}

TEST_P(At45, RangesAreRefusedBeforeAnyExchange) {
    start("at45d041");
    uint8_t buf[4] = {};
    EXPECT_EQ(read_45d041(0, 2048, 0, 1, buf), -8);
    EXPECT_EQ(write_45d041(0, 2048, 0, 1, buf), -48);
    EXPECT_EQ(write_45d041(0, 0, 264, 1, buf), -48);
    EXPECT_EQ(write_45d041(0, 0, 0, 0, buf), -48);
    // Page 2047 offset 263 is the last byte, so a length of 2 runs past the end and is refused,
    // while a length of 1 below passes.
    EXPECT_EQ(read_45d041(0, 2047, 263, 2, buf), -8);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(read_45d041(0, 2047, 263, 1, buf), 0);
}

TEST_P(At45, StatusTestSequences) {
    start("at45d041:answer=alternate");
    // With alternating answers the status test passes after three status requests.
    EXPECT_EQ(check_45d041(0), 0);
    EXPECT_EQ(requests(), (std::vector<std::string>{"7D:15", "7D:15", "7D:15"}));
    sim().ok("insert at45d041:answer=ff");
    EXPECT_EQ(check_45d041(0), -10);
    EXPECT_EQ(requests().size(), 3u);
    uint8_t buf[4] = {};
    EXPECT_EQ(write_45d041(0, 0, 0, 4, buf), -48);  // a dead card is never written
    EXPECT_EQ(requests().size(), 3u);
    sim().ok("insert at45d041:answer=00");
    // A card answering 00 fails reads too, with the read code -8.
    EXPECT_EQ(read_45d041(0, 0, 0, 4, buf), -8);
}

INSTANTIATE_TEST_SUITE_P(Links, At45, all_links(), link_case_name);

}  // namespace
}  // namespace pexan::test
