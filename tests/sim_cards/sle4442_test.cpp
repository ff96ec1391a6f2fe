// SLE4442 model: PSC attempts and lock, write access, protection memory.
#include <gtest/gtest.h>

#include <memory>

#include "card.h"
#include "sim_requests.h"
#include "status.h"

namespace pexan::sim {
namespace {

using namespace test;
constexpr uint8_t kType = 0x25;
const std::vector<uint8_t> kPsc{0x12, 0x34, 0x56};
const std::vector<uint8_t> kWrongPsc{0x12, 0x34, 0x57};

class Sle4442Test : public ::testing::Test {
protected:
    // Every test starts from a powered card whose PSC is 0x12 0x34 0x56, not yet presented.
    void SetUp() override { card_ = make("sle4442:psc=123456"); }

    static std::unique_ptr<Card> make(const std::string& description) {
        std::string error;
        auto card = make_card(description, &error);
        EXPECT_NE(card, nullptr) << error;
        card->power_on();
        return card;
    }

    uint8_t verify(const std::vector<uint8_t>& psc) { return card_->handle(kVerify, psc_request(kType, psc)).status; }
    uint8_t write(unsigned address, const std::vector<uint8_t>& bytes) {
        return card_->handle(kWrite, memory_write(kType, address, bytes)).status;
    }
    std::vector<uint8_t> read(unsigned address, unsigned count) {
        const Answer answer = card_->handle(kRead, memory_read(kType, address, count));
        EXPECT_EQ(answer.status, status::kOk);
        return answer.data;
    }
    std::vector<uint8_t> security() {
        const Answer answer = card_->handle(kReadSecurity, security_request(kType));
        EXPECT_EQ(answer.status, status::kOk);
        return answer.data;
    }
    std::vector<uint8_t> protection() {
        // Four protection bytes cover addresses 0-31, one bit per address; a set bit means
        // unprotected, so 0xFF means none of those eight bytes is protected.
        const Answer answer = card_->handle(kReadProtection, protection_read_42(4));
        EXPECT_EQ(answer.status, status::kOk);
        return answer.data;
    }

    std::unique_ptr<Card> card_;
};

TEST_F(Sle4442Test, FreshCardHasTheBlankImageAndNoProtection) {
    const auto image = read(0, 32);
    const std::vector<uint8_t> head{0xA2, 0x13, 0x10, 0x91, 0xFF, 0xFF, 0x81, 0x15, 0xFF};
    // The first nine bytes and the seven bytes at 0x15-0x1B of a fresh card are fixed values; 0x80
    // stands for the rest, which read 0xFF.
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 9), head);
    const std::vector<uint8_t> aid{0xD2, 0x76, 0x00, 0x00, 0x04, 0x00, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x15, image.begin() + 0x1C), aid);
    EXPECT_EQ(read(0x80, 1), std::vector<uint8_t>{0xFF});
    EXPECT_EQ(protection(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // The security answer is the counter (0x07, three attempts) followed by the three PSC bytes,
    // hidden as zeros until accepted.
    EXPECT_EQ(security(), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x00}));
}

TEST_F(Sle4442Test, NothingIsWrittenBeforeThePscIsAccepted) {
    const auto before = card_->snapshot();
    EXPECT_EQ(write(0x40, {0x01, 0x02}), status::kWriteRefused);
    // A protection write and a PSC change also need an accepted PSC, and none of the three
    // refusals changes the snapshot.
    EXPECT_EQ(card_->handle(kWriteProtection, memory_write(kType, 6, {0x81})).status, status::kWriteRefused);
    EXPECT_EQ(card_->handle(kChangePsc, psc_request(kType, {1, 2, 3})).status, status::kWriteRefused);
    EXPECT_EQ(card_->snapshot(), before);

    EXPECT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(write(0x40, {0x01, 0x02}), status::kOk);
    EXPECT_EQ(read(0x40, 2), (std::vector<uint8_t>{0x01, 0x02}));
}

TEST_F(Sle4442Test, PscReadsZeroUntilAccepted) {
    EXPECT_EQ(security(), (std::vector<uint8_t>{0x07, 0, 0, 0}));
    EXPECT_EQ(verify(kPsc), status::kOk);
    // Once accepted, the PSC is shown in the security answer.
    EXPECT_EQ(security(), (std::vector<uint8_t>{0x07, 0x12, 0x34, 0x56}));
}

// Each presentation spends an attempt; a match gives all three back, and an
// empty counter refuses even the right PSC.
struct AttemptCase {
    const char* name;
    std::vector<bool> right;          // presentations in order
    std::vector<uint8_t> statuses;    // answer to each
    std::vector<uint8_t> counters;    // counter byte after each
};
void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.name; }

class Sle4442Attempts : public Sle4442Test, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(Sle4442Attempts, CounterFollowsThePresentations) {
    const AttemptCase& c = GetParam();
    for (std::size_t i = 0; i < c.right.size(); ++i) {
        SCOPED_TRACE(i);
        // The three vectors in a case must have the same length; the trace names which
        // presentation failed.
        EXPECT_EQ(verify(c.right[i] ? kPsc : kWrongPsc), c.statuses[i]);
        EXPECT_EQ(security()[0], c.counters[i]);
    }
}

// The counter clears its top set bit on each wrong PSC: 0x07, 0x03, 0x01, 0x00. A match before
// zero restores 0x07; at zero even the right PSC gets kCardLocked and the counter stays 0x00.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Sle4442Attempts,
    ::testing::Values(
        AttemptCase{"RightFirst", {true}, {status::kOk}, {0x07}},
        AttemptCase{"TwoWrongThenRight",
                    {false, false, true},
                    {status::kPscRefused, status::kPscRefused, status::kOk},
                    {0x03, 0x01, 0x07}},
        AttemptCase{"ThreeWrongLockForGood",
                    {false, false, false, true, true},
                    {status::kPscRefused, status::kPscRefused, status::kPscRefused, status::kCardLocked,
                     status::kCardLocked},
                    {0x03, 0x01, 0x00, 0x00, 0x00}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Sle4442Test, ConfiguredCardsStartWithTheirCounter) {
    // attempts=1 starts the counter at 0x01, and a match still restores all three attempts (0x07).
    card_ = make("sle4442:psc=FFFFFF:attempts=1");
    EXPECT_EQ(security()[0], 0x01);
    EXPECT_EQ(verify({0xFF, 0xFF, 0xFF}), status::kOk);
    EXPECT_EQ(security()[0], 0x07);

    // A locked card refuses even its default PSC, and a write, leaving its snapshot as it was.
    card_ = make("sle4442:locked");
    const auto before = card_->snapshot();
    EXPECT_EQ(verify({0xFF, 0xFF, 0xFF}), status::kCardLocked);
    EXPECT_EQ(write(0x40, {0x00}), status::kWriteRefused);
    EXPECT_EQ(card_->snapshot(), before);
}

TEST_F(Sle4442Test, AWrongPscEndsAnEarlierAcceptance) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(verify(kWrongPsc), status::kPscRefused);
    EXPECT_EQ(write(0x40, {0x00}), status::kWriteRefused);
    // The wrong PSC also spends an attempt (0x07 to 0x03) and hides the PSC again.
    EXPECT_EQ(security(), (std::vector<uint8_t>{0x03, 0, 0, 0}));
}

TEST_F(Sle4442Test, PowerOffEndsAcceptance) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    card_->power_off();
    EXPECT_FALSE(card_->powered());
    // A request to an unpowered card finds it freshly reset.
    EXPECT_EQ(write(0x40, {0x00}), status::kWriteRefused);
    EXPECT_TRUE(card_->powered());
    // The fresh power-up shows a full counter and a hidden PSC, so the earlier acceptance is gone.
    EXPECT_EQ(security(), (std::vector<uint8_t>{0x07, 0, 0, 0}));

    ASSERT_EQ(verify(kPsc), status::kOk);
    card_->power_off();
    card_->power_on();
    // An explicit power cycle ends acceptance the same way.
    EXPECT_EQ(write(0x40, {0x00}), status::kWriteRefused);
}

TEST_F(Sle4442Test, ChangedPscIsTheOneAcceptedAfterReset) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(card_->handle(kChangePsc, psc_request(kType, {0xAB, 0xCD, 0xEF})).status, status::kOk);
    // The change is in effect at once, and the new PSC stays visible while the acceptance lasts.
    EXPECT_EQ(security(), (std::vector<uint8_t>{0x07, 0xAB, 0xCD, 0xEF}));
    card_->power_off();
    card_->power_on();
    EXPECT_EQ(verify(kPsc), status::kPscRefused);
    EXPECT_EQ(verify({0xAB, 0xCD, 0xEF}), status::kOk);
}

TEST_F(Sle4442Test, ProtectionNeedsTheCurrentValueAndIsForGood) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    // Byte 6 holds 0x81: presenting anything else protects nothing.
    EXPECT_EQ(card_->handle(kWriteProtection, memory_write(kType, 6, {0x80})).status, status::kWriteRefused);
    EXPECT_EQ(protection(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // Bytes 5 and 7 match, byte 6 does not: only 5 and 7 get protected.
    EXPECT_EQ(card_->handle(kWriteProtection, memory_write(kType, 5, {0xFF, 0x00, 0x15})).status,
              status::kWriteRefused);
    // Bytes 5 (0xFF) and 7 (0x15) matched and byte 6 did not. Clearing bits 5 and 7 of the first
    // protection byte gives 0xFF & ~0xA0 = 0x5F, and the mismatch makes the whole request refused.
    EXPECT_EQ(protection(), (std::vector<uint8_t>{0x5F, 0xFF, 0xFF, 0xFF}));
    // Address 31 is bit 7 of the fourth protection byte (31 = 3 * 8 + 7), so that byte becomes
    // 0x7F.
    EXPECT_EQ(card_->handle(kWriteProtection, memory_write(kType, 31, {0xFF})).status, status::kOk);
    EXPECT_EQ(protection(), (std::vector<uint8_t>{0x5F, 0xFF, 0xFF, 0x7F}));

    // A write over them changes only the unprotected bytes.
    EXPECT_EQ(write(4, {0x11, 0x22, 0x33, 0x44}), status::kWriteRefused);
    // Bytes 4 and 6 take the new values; the protected 5 and 7 keep 0xFF and 0x15.
    EXPECT_EQ(read(4, 4), (std::vector<uint8_t>{0x11, 0xFF, 0x33, 0x15}));
    // Given their own values, protected bytes make no refusal.
    EXPECT_EQ(write(4, {0x55, 0xFF, 0x66, 0x15}), status::kOk);
    EXPECT_EQ(read(4, 4), (std::vector<uint8_t>{0x55, 0xFF, 0x66, 0x15}));
    // No power cycle or PSC undoes it.
    card_->power_off();
    card_->power_on();
    ASSERT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(write(5, {0x00}), status::kWriteRefused);
    EXPECT_EQ(read(5, 1), std::vector<uint8_t>{0xFF});
    // Both the data and the protection bits are unchanged after the power cycle.
    EXPECT_EQ(protection(), (std::vector<uint8_t>{0x5F, 0xFF, 0xFF, 0x7F}));
}

// Requests refused as a whole leave the card as it was, an accepted PSC
// notwithstanding.
struct RefusalCase {
    const char* name;
    uint8_t command;
    std::vector<uint8_t> data;
    uint8_t status;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Sle4442Refusals : public Sle4442Test, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Sle4442Refusals, ChangeNothing) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    const auto before = card_->snapshot();
    EXPECT_EQ(card_->handle(GetParam().command, GetParam().data).status, GetParam().status);
    EXPECT_EQ(card_->snapshot(), before);
}

// Memory runs from 0 to 255 and protection from 0 to 31, held in four protection bytes, so a
// five-byte protection read is out of range. The PSC and a new PSC must be three bytes, and a
// length or count field must agree with the data that follows. The raw requests differ from a good
// write in one byte: the count, or a reserved byte set to 1. A 253-byte read does not fit in an
// answer. 0x7B and kStatus are unknown to this family.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sle4442Refusals,
    ::testing::Values(
        RefusalCase{"ReadPastTheEnd", kRead, memory_read(kType, 255, 2), status::kAddressRange},
        RefusalCase{"ReadAt256", kRead, memory_read(kType, 256, 1), status::kAddressRange},
        RefusalCase{"WritePastTheEnd", kWrite, memory_write(kType, 254, {1, 2, 3}), status::kAddressRange},
        RefusalCase{"ProtectPast31", kWriteProtection, memory_write(kType, 31, {0xFF, 0xFF}), status::kAddressRange},
        RefusalCase{"ProtectAt32", kWriteProtection, memory_write(kType, 32, {0xFF}), status::kAddressRange},
        RefusalCase{"ProtectionReadOfFive", kReadProtection, protection_read_42(5), status::kAddressRange},
        RefusalCase{"TwoBytePsc", kVerify, psc_request(kType, {0x12, 0x34}), status::kBadRequest},
        RefusalCase{"PscLengthDisagrees", kVerify, {kType, 0, 0, 3, 0x12, 0x34}, status::kBadRequest},
        RefusalCase{"FourByteNewPsc", kChangePsc, psc_request(kType, {1, 2, 3, 4}), status::kBadRequest},
        RefusalCase{"WriteCountDisagrees", kWrite, {kType, 0, 0, 0x40, 0, 2, 0xAA}, status::kBadRequest},
        RefusalCase{"ReservedByteSet", kWrite, {kType, 1, 0, 0x40, 0, 1, 0xAA}, status::kBadRequest},
        RefusalCase{"ReadTooLongForAnAnswer", kRead, memory_read(kType, 0, 253), status::kBadRequest},
        RefusalCase{"SecurityRequestTooLong", kReadSecurity, {kType, 0, 0}, status::kBadRequest},
        RefusalCase{"FlashStatusCommand", kStatus, {kType}, status::kUnknownCommand},
        RefusalCase{"CommandGap", 0x7B, {kType, 0}, status::kUnknownCommand}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Sle4442Test, LastByteIsReachable) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(write(255, {0x3C}), status::kOk);
    EXPECT_EQ(read(255, 1), std::vector<uint8_t>{0x3C});
    // 252 bytes is the longest read this family answers, since 253 is refused above.
    EXPECT_EQ(read(0, 252).size(), 252u);
}

}  // namespace
}  // namespace pexan::sim
