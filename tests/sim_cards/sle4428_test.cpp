// SLE4428 model: counter at 1021, PSC at 1022-1023, per-byte protection.
#include <gtest/gtest.h>

#include <memory>

#include "card.h"
#include "sim_requests.h"
#include "status.h"

namespace pexan::sim {
namespace {

using namespace test;
constexpr uint8_t kType = 0x23;
const std::vector<uint8_t> kPsc{0x12, 0x34};
const std::vector<uint8_t> kWrongPsc{0x12, 0x35};

class Sle4428Test : public ::testing::Test {
protected:
    // Every test starts from a powered card whose PSC is 0x12 0x34, not yet presented.
    void SetUp() override { card_ = make("sle4428:psc=1234"); }

    static std::unique_ptr<Card> make(const std::string& description) {
        std::string error;
        auto card = make_card(description, &error);
        EXPECT_NE(card, nullptr) << error;
        card->power_on();
        return card;
    }

    // Helpers for calls that change the card return only the status. The read helpers also expect
    // kOk and return the data.
    uint8_t verify(const std::vector<uint8_t>& psc) { return card_->handle(kVerify, psc_request(kType, psc)).status; }
    uint8_t write(unsigned address, const std::vector<uint8_t>& bytes) {
        return card_->handle(kWrite, memory_write(kType, address, bytes)).status;
    }
    uint8_t write_protected(unsigned address, const std::vector<uint8_t>& bytes) {
        return card_->handle(kWriteProtection, memory_write(kType, address, bytes)).status;
    }
    std::vector<uint8_t> read(unsigned address, unsigned count) {
        const Answer answer = card_->handle(kRead, memory_read(kType, address, count));
        EXPECT_EQ(answer.status, status::kOk);
        return answer.data;
    }
    std::vector<uint8_t> read_protection(unsigned address, unsigned count) {
        const Answer answer = card_->handle(kReadProtection, memory_read(kType, address, count));
        EXPECT_EQ(answer.status, status::kOk);
        return answer.data;
    }
    std::vector<uint8_t> security() {
        const Answer answer = card_->handle(kReadSecurity, security_request(kType));
        EXPECT_EQ(answer.status, status::kOk);
        return answer.data;
    }

    std::unique_ptr<Card> card_;
};

TEST_F(Sle4428Test, FreshCardShowsHeaderCounterAndHiddenPsc) {
    EXPECT_EQ(read(0, 5), (std::vector<uint8_t>{0x92, 0x23, 0x10, 0x91, 0xFF}));
    // Address 1021 is the counter (0xFF, eight attempts left), and 1022-1023 hold the PSC, which
    // reads as zeros until it is accepted.
    EXPECT_EQ(read(1020, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x00}));
    // The security answer is the counter followed by the two PSC bytes, hidden as zeros here.
    EXPECT_EQ(security(), (std::vector<uint8_t>{0xFF, 0x00, 0x00}));
    // A protection read gives a value and a flag for each byte; flag 1 means the byte is
    // unprotected, as the protection test below shows by the 0 flags on bytes it protects.
    EXPECT_EQ(read_protection(1020, 4), (std::vector<uint8_t>{0xFF, 1, 0xFF, 1, 0x00, 1, 0x00, 1}));
}

TEST_F(Sle4428Test, AcceptedPscShowsAndOpensWrites) {
    const auto before = card_->snapshot();
    // Before the PSC is accepted, plain writes, writes to the PSC itself and protection writes are
    // all refused without changing the snapshot.
    EXPECT_EQ(write(100, {0x01}), status::kWriteRefused);
    EXPECT_EQ(write(1022, {0xAB, 0xCD}), status::kWriteRefused);
    EXPECT_EQ(write_protected(100, {0x01}), status::kWriteRefused);
    EXPECT_EQ(card_->snapshot(), before);

    ASSERT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(read(1022, 2), kPsc);
    EXPECT_EQ(security(), (std::vector<uint8_t>{0xFF, 0x12, 0x34}));
    EXPECT_EQ(write(100, {0x01}), status::kOk);
    EXPECT_EQ(read(100, 1), std::vector<uint8_t>{0x01});
}

TEST_F(Sle4428Test, PscChangeIsAWriteAt1022) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(write(1022, {0xAB, 0xCD}), status::kOk);
    card_->power_off();
    card_->power_on();
    // After a power cycle the new PSC is hidden again, and only it is accepted.
    EXPECT_EQ(read(1022, 2), (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(verify(kPsc), status::kPscRefused);
    EXPECT_EQ(verify({0xAB, 0xCD}), status::kOk);
    EXPECT_EQ(read(1022, 2), (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST_F(Sle4428Test, EightWrongPresentationsMakeTheCardReadOnly) {
    uint8_t expected = 0xFF;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(verify(kWrongPsc), status::kPscRefused);
        // Each wrong presentation clears the top set bit of the counter: 0xFF, 0x7F, 0x3F and so
        // on, reaching 0x00 after eight. The counter reads the same through the security answer
        // and at address 1021.
        expected = static_cast<uint8_t>(expected >> 1);
        EXPECT_EQ(security()[0], expected);
        EXPECT_EQ(read(1021, 1)[0], expected);
    }
    const auto before = card_->snapshot();
    // With the counter at zero even the right PSC is answered kCardLocked, and both kinds of write
    // are refused.
    EXPECT_EQ(verify(kPsc), status::kCardLocked);
    EXPECT_EQ(write(100, {0x01}), status::kWriteRefused);
    EXPECT_EQ(write_protected(100, {0xFF}), status::kWriteRefused);
    EXPECT_EQ(card_->snapshot(), before);
}

TEST_F(Sle4428Test, MatchRestoresEveryAttempt) {
    card_ = make("sle4428:psc=1234:attempts=3");
    // attempts=3 starts the counter at 0x07. A wrong PSC leaves 0x03, and a match restores all
    // eight attempts (0xFF), not the three that were configured.
    EXPECT_EQ(security()[0], 0x07);
    EXPECT_EQ(verify(kWrongPsc), status::kPscRefused);
    EXPECT_EQ(security()[0], 0x03);
    EXPECT_EQ(verify(kPsc), status::kOk);
    EXPECT_EQ(security()[0], 0xFF);
}

TEST_F(Sle4428Test, WrongPscAndPowerOffEndAcceptance) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    // A wrong PSC takes back an earlier acceptance.
    EXPECT_EQ(verify(kWrongPsc), status::kPscRefused);
    EXPECT_EQ(write(100, {0x01}), status::kWriteRefused);

    ASSERT_EQ(verify(kPsc), status::kOk);
    card_->power_off();
    EXPECT_EQ(write(100, {0x01}), status::kWriteRefused);  // powered up afresh by the request
    // The PSC is hidden again, which shows the fresh power-up dropped the acceptance.
    EXPECT_EQ(read(1022, 2), (std::vector<uint8_t>{0x00, 0x00}));
}

TEST_F(Sle4428Test, ProtectedBytesNeverChange) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    // Protecting writes the value and sets the flag to 0 for bytes 10 and 11; bytes 9 and 12 keep
    // flag 1.
    EXPECT_EQ(write_protected(10, {0xAA, 0xBB}), status::kOk);
    EXPECT_EQ(read_protection(9, 4), (std::vector<uint8_t>{0xFF, 1, 0xAA, 0, 0xBB, 0, 0xFF, 1}));

    // Around them the write goes through; they keep their values.
    EXPECT_EQ(write(9, {0x01, 0x02, 0x03, 0x04}), status::kWriteRefused);
    // The write is refused as a whole, yet bytes 9 and 12 change; the protected 10 and 11 keep
    // 0xAA and 0xBB.
    EXPECT_EQ(read(9, 4), (std::vector<uint8_t>{0x01, 0xAA, 0xBB, 0x04}));
    // A protection write that gives a protected byte a different value is refused, and the byte
    // keeps its value.
    EXPECT_EQ(write_protected(10, {0xAA, 0x00}), status::kWriteRefused);
    EXPECT_EQ(read(10, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
    // Their own values again: nothing to refuse.
    EXPECT_EQ(write(9, {0x05, 0xAA, 0xBB, 0x06}), status::kOk);

    card_->power_off();
    card_->power_on();
    ASSERT_EQ(verify(kPsc), status::kOk);
    // Protection survives the power cycle and a fresh PSC acceptance.
    EXPECT_EQ(write(11, {0x00}), status::kWriteRefused);
    EXPECT_EQ(read_protection(10, 2), (std::vector<uint8_t>{0xAA, 0, 0xBB, 0}));
}

TEST_F(Sle4428Test, CounterIsNotAnOrdinaryCell) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    // Ordinary bytes and the visible PSC at 1022-1023 take the write, but the counter keeps 0xFF,
    // so the request is refused.
    EXPECT_EQ(write(1020, {0x01, 0x00, 0x55, 0x66}), status::kWriteRefused);
    EXPECT_EQ(read(1020, 4), (std::vector<uint8_t>{0x01, 0xFF, 0x55, 0x66}));
    // Writing the counter's current value, 0xFF, is not refused.
    EXPECT_EQ(write(1021, {0xFF}), status::kOk);
}

struct RefusalCase {
    const char* name;
    uint8_t command;
    std::vector<uint8_t> data;
    uint8_t status;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Sle4428Refusals : public Sle4428Test, public ::testing::WithParamInterface<RefusalCase> {};

// Each case runs with the PSC accepted, so a refusal cannot be blamed on a locked card; the
// snapshot must not change.
TEST_P(Sle4428Refusals, ChangeNothing) {
    ASSERT_EQ(verify(kPsc), status::kOk);
    const auto before = card_->snapshot();
    EXPECT_EQ(card_->handle(GetParam().command, GetParam().data).status, GetParam().status);
    EXPECT_EQ(card_->snapshot(), before);
}

// The last address is 1023, and protection cannot reach the counter from 1020. A 127-byte
// protection read would need 254 answer bytes, so it is a bad request rather than a range error.
// kChangePsc and kStatus are unknown to this family.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sle4428Refusals,
    ::testing::Values(
        RefusalCase{"ReadPastTheEnd", kRead, memory_read(kType, 1023, 2), status::kAddressRange},
        RefusalCase{"WritePastTheEnd", kWrite, memory_write(kType, 1023, {1, 2}), status::kAddressRange},
        RefusalCase{"ProtectTheCounter", kWriteProtection, memory_write(kType, 1020, {0xFF, 0xFF}),
                    status::kAddressRange},
        RefusalCase{"ProtectionReadPastTheEnd", kReadProtection, memory_read(kType, 1020, 5), status::kAddressRange},
        RefusalCase{"ProtectionReadTooLongForAnAnswer", kReadProtection, memory_read(kType, 0, 127),
                    status::kBadRequest},
        RefusalCase{"ThreeBytePsc", kVerify, psc_request(kType, {0x12, 0x34, 0x56}), status::kBadRequest},
        RefusalCase{"WriteCountDisagrees", kWrite, {kType, 0, 0, 100, 0, 2, 0xAA}, status::kBadRequest},
        RefusalCase{"ChangeCommand", kChangePsc, psc_request(kType, {1, 2}), status::kUnknownCommand},
        RefusalCase{"FlashStatusCommand", kStatus, {kType}, status::kUnknownCommand}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Sle4428Test, ProtectionReadOfAFullChunk) {
    const auto answer = read_protection(1000, 24);
    // 24 bytes give 48 pairs of value and flag, so byte 1000 + n has its value at index 2n: 1021
    // is at 42 and 1022 at 44.
    ASSERT_EQ(answer.size(), 48u);
    EXPECT_EQ(answer[42], 0xFF);  // the counter at 1021
    EXPECT_EQ(answer[44], 0x00);  // the hidden PSC at 1022
}

}  // namespace
}  // namespace pexan::sim
