// AT45D041 model: page run-on, status register, dead and flaky cards.
#include <gtest/gtest.h>

#include <memory>

#include "card.h"
#include "sim_requests.h"
#include "status.h"

namespace pexan::sim {
namespace {

using namespace test;
// Bytes per page, with valid offsets 0 to 263: an offset of 264 is refused, and a flat image of
// the whole card is 2048 × 264 = 540672 bytes.
constexpr std::size_t kPageSize = 264;

// Builds the card from a description string, then powers it on, so every test starts from a fresh
// power-up. If make_card fails, its error text is attached to the failed expectation.
std::unique_ptr<Card> flash(const std::string& description = "at45d041") {
    std::string error;
    auto card = make_card(description, &error);
    EXPECT_NE(card, nullptr) << error;
    card->power_on();
    return card;
}

// Each status request must succeed with exactly one byte, so the result holds count bytes in the
// order they were read. The mode tests compare that sequence directly.
std::vector<uint8_t> status_reads(Card& card, int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const Answer answer = card.handle(kStatus, at45_status());
        EXPECT_EQ(answer.status, status::kOk);
        EXPECT_EQ(answer.data.size(), 1u);
        out.insert(out.end(), answer.data.begin(), answer.data.end());
    }
    return out;
}

// Ascending run that wraps at 256 through the cast; bytes(0x10, 44) gives 0x10 through 0x3B.
std::vector<uint8_t> bytes(uint8_t first, std::size_t count) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

TEST(At45d041, ReadyCardIsBlankAndReportsReady) {
    auto card = flash();
    // A ready card answers 0x9C on every status read. An unwritten area reads 0xFF.
    EXPECT_EQ(status_reads(*card, 2), (std::vector<uint8_t>{0x9C, 0x9C}));
    const Answer answer = card->handle(kRead, at45_read(1000, 100, 48));
    EXPECT_EQ(answer.status, status::kOk);
    EXPECT_EQ(answer.data, std::vector<uint8_t>(48, 0xFF));
    EXPECT_EQ(card->snapshot().size(), 2048u * kPageSize);
}

TEST(At45d041, RunsContinueIntoTheNextPage) {
    auto card = flash();
    const auto run = bytes(0x10, 44);
    // 44 bytes from offset 240: the first 24 fill offsets 240 to 263, and the remaining 20
    // continue into page 1.
    ASSERT_EQ(card->handle(kWrite, at45_write(0, 240, run)).status, status::kOk);
    // Offsets 240-263 of page 0, then 0-19 of page 1.
    EXPECT_EQ(card->handle(kRead, at45_read(0, 240, 44)).data, run);
    // Reading one byte more than the spill-over shows where the write stopped: the 20 tail bytes
    // from run index 24, then 0xFF at offset 20.
    EXPECT_EQ(card->handle(kRead, at45_read(1, 0, 21)).data,
              [&] {
                  auto tail = std::vector<uint8_t>(run.begin() + 24, run.end());
                  tail.push_back(0xFF);
                  return tail;
              }());
    const auto image = card->snapshot();
    // The snapshot is flat, at page × 264 + offset, so page 1 offset 19 is index 283 and holds the
    // last run byte, 0x10 + 43.
    EXPECT_EQ(image[239], 0xFF);
    EXPECT_EQ(image[240], 0x10);
    EXPECT_EQ(image[kPageSize + 19], 0x10 + 43);
    EXPECT_EQ(image[kPageSize + 20], 0xFF);
}

TEST(At45d041, LastByteAndReadWrapToPageZero) {
    auto card = flash();
    ASSERT_EQ(card->handle(kWrite, at45_write(2047, 263, {0xA5})).status, status::kOk);
    ASSERT_EQ(card->handle(kWrite, at45_write(0, 0, {0x5A})).status, status::kOk);
    // A read from the very last byte continues at page 0 offset 0. A write that runs past the end
    // is refused instead, as in WritePastTheLastPage.
    EXPECT_EQ(card->handle(kRead, at45_read(2047, 263, 2)).data, (std::vector<uint8_t>{0xA5, 0x5A}));
    EXPECT_EQ(card->snapshot().back(), 0xA5);
}

// Each case's request must return the given status and leave the whole image unchanged.
struct RefusalCase {
    const char* name;
    uint8_t command;
    std::vector<uint8_t> data;
    uint8_t status;
};
// gtest shows the case name instead of dumping the request bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class At45Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(At45Refusals, ChangeNothing) {
    auto card = flash();
    const auto before = card->snapshot();
    EXPECT_EQ(card->handle(GetParam().command, GetParam().data).status, GetParam().status);
    EXPECT_EQ(card->snapshot(), before);
}

// The hand-built byte lists carry a count that disagrees with the data, data on a read, or extra
// bytes on a status request. A 253-byte read is refused while 48 bytes passed earlier. Protection
// and verify commands are refused as unknown even with well-formed payloads.
INSTANTIATE_TEST_SUITE_P(
    Cases, At45Refusals,
    ::testing::Values(
        RefusalCase{"WritePastTheLastPage", kWrite, at45_write(2047, 260, {1, 2, 3, 4, 5}), status::kAddressRange},
        RefusalCase{"Page2048", kRead, at45_read(2048, 0, 1), status::kAddressRange},
        RefusalCase{"Offset264", kWrite, at45_write(0, 264, {1}), status::kAddressRange},
        RefusalCase{"ReadTooLongForAnAnswer", kRead, at45_read(0, 0, 253), status::kBadRequest},
        RefusalCase{"WriteCountDisagrees", kWrite, {0x15, 0, 0, 0, 0, 2, 0xAA}, status::kBadRequest},
        RefusalCase{"ReadWithData", kRead, {0x15, 0, 0, 0, 0, 1, 0xAA}, status::kBadRequest},
        RefusalCase{"StatusWithMore", kStatus, {0x15, 0}, status::kBadRequest},
        RefusalCase{"ProtectionCommand", kWriteProtection, at45_write(0, 0, {1}), status::kUnknownCommand},
        RefusalCase{"VerifyCommand", kVerify, psc_request(0x15, {1, 2, 3}), status::kUnknownCommand}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct ModeCase {
    const char* name;
    const char* description;
    std::vector<uint8_t> statuses;  // five status reads in a row
    // In the ff and 00 modes the write is accepted, but every byte reads back the fixed value. In
    // the ready and alternate modes it reads back as written.
    uint8_t data;                   // what every byte reads after a write
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class At45Modes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(At45Modes, StatusAndDataFollowTheMode) {
    const ModeCase& c = GetParam();
    auto card = flash(c.description);
    EXPECT_EQ(status_reads(*card, 5), c.statuses);
    EXPECT_EQ(card->handle(kWrite, at45_write(3, 0, {0x42, 0x42})).status, status::kOk);
    EXPECT_EQ(card->handle(kRead, at45_read(3, 0, 2)).data, (std::vector<uint8_t>{c.data, c.data}));
}

// Alternate cycles FF, 00, 9C and then repeats, so the fourth and fifth reads give FF, 00 again.
INSTANTIATE_TEST_SUITE_P(
    Modes, At45Modes,
    ::testing::Values(ModeCase{"Ready", "at45d041", {0x9C, 0x9C, 0x9C, 0x9C, 0x9C}, 0x42},
                      ModeCase{"Zero", "at45d041:answer=00", {0, 0, 0, 0, 0}, 0x00},
                      ModeCase{"Ff", "at45d041:answer=ff", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF},
                      ModeCase{"Alternate", "at45d041:answer=alternate", {0xFF, 0x00, 0x9C, 0xFF, 0x00}, 0x42}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(At45d041, AlternatingStatusStartsOverAtPowerUp) {
    // After FF and 00, a continuing cycle would give 9C next. After power_off, the reads begin
    // again at FF.
    auto card = flash("at45d041:answer=alternate");
    EXPECT_EQ(status_reads(*card, 2), (std::vector<uint8_t>{0xFF, 0x00}));
    card->power_off();
    EXPECT_EQ(status_reads(*card, 3), (std::vector<uint8_t>{0xFF, 0x00, 0x9C}));
}

}  // namespace
}  // namespace pexan::sim
