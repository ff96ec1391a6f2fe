// SLE4442 exports against the simulated chip.
#include <cstring>
#include <functional>

#include "byte_pattern.h"
#include "pexan.h"
#include "reader_test.h"

namespace pexan::test {
namespace {

// Runs the SLE4442 exports end to end against the simulated chip. Each test opens a session with
// start() and a card spec, optionally with settings after a colon. It then presents the PSC with
// comp_key and reads, writes or changes memory and the PSC, checking each return code. Some tests
// also check the attempt counter or the logged requests. Faults and card removal are injected with
// sim().ok() commands, so the tests can show which failures leave earlier results in place.
// kTransport is the PSC a fresh simulated card accepts, and kOther is a different value that it
// rejects.
const uint8_t kTransport[3] = {0xFF, 0xFF, 0xFF};
const uint8_t kOther[3] = {0x12, 0x34, 0x56};

class Sle4442 : public ReaderTest {};

TEST_P(Sle4442, WholeMemoryRoundTripAfterVerification) {
    start("sle4442");
    auto data = pattern(256, 1);
    // The refused write has to come before the comp_key on the next line, because only then does
    // the card still lack a presented PSC.
    EXPECT_EQ(write_42(0, 0, 256, data.data()), -9);  // no PSC presented yet
    ASSERT_EQ(comp_key(0, 3, kTransport), 0);
    ASSERT_EQ(write_42(0, 0, 256, data.data()), 0);
    std::vector<uint8_t> back(256);
    ASSERT_EQ(read_42(0, 0, 256, back.data()), 0);
    EXPECT_EQ(back, data);
    auto reqs = requests();
    // r.rfind(prefix, 0) == 0 tests whether the request starts with the prefix. The two counts fix
    // how many requests of each kind the refused write, the presentation, the write and the read
    // produce together.
    EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](auto& r) { return r.rfind("75:", 0) == 0; }), 1 + 6);
    EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](auto& r) { return r.rfind("76:", 0) == 0; }), 6);
}

TEST_P(Sle4442, WrongPscUsesExactlyOneAttempt) {
    start("sle4442");
    int16_t counter = -1;
    // A fresh simulated card starts with three attempts.
    ASSERT_EQ(read_counter(0, &counter), 0);
    EXPECT_EQ(counter, 3);
    // A mismatch costs exactly one attempt, so 3 becomes 2.
    EXPECT_EQ(comp_key(0, 3, kOther), -15);
    ASSERT_EQ(read_counter(0, &counter), 0);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(comp_key(0, 3, kTransport), 0);
    ASSERT_EQ(read_counter(0, &counter), 0);
    EXPECT_EQ(counter, 3);  // a match restores every attempt
}

TEST_P(Sle4442, ThreeWrongPscsLockTheCardForGood) {
    start("sle4442");
    // Three mismatches from 3 leave 0, and from then on even the right PSC gets -15.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(comp_key(0, 3, kOther), -15);
    int16_t counter = -1;
    ASSERT_EQ(read_counter(0, &counter), 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(comp_key(0, 3, kTransport), -15);
    EXPECT_EQ(power_off(0), 0);
    // A power cycle does not give the attempts back.
    EXPECT_EQ(comp_key(0, 3, kTransport), -15);
    const uint8_t byte = 0x42;
    // No PSC ever matched in this session, so writes stay refused.
    EXPECT_EQ(write_42(0, 40, 1, &byte), -9);
}

TEST_P(Sle4442, PscChangeHoldsAcrossAPowerCycle) {
    start("sle4442");
    uint8_t psc[3] = {1, 1, 1};
    ASSERT_EQ(comp_key(0, 3, kTransport), 0);
    // Once the PSC has matched, read_key hands back the PSC bytes themselves.
    ASSERT_EQ(read_key(0, 0, psc), 0);
    EXPECT_EQ(std::memcmp(psc, kTransport, 3), 0);
    ASSERT_EQ(modify_key(0, 3, kOther), 0);
    ASSERT_EQ(power_off(0), 0);
    ASSERT_EQ(power_on(0), 0);
    // After power_off and power_on the earlier presentation no longer counts, so the key reads as
    // zeros.
    ASSERT_EQ(read_key(0, 3, psc), 0);
    const uint8_t zeros[3] = {0, 0, 0};
    EXPECT_EQ(std::memcmp(psc, zeros, 3), 0);  // hidden until presented again
    EXPECT_EQ(comp_key(0, 3, kOther), 0);
    ASSERT_EQ(read_key(0, 3, psc), 0);
    EXPECT_EQ(std::memcmp(psc, kOther, 3), 0);
}

TEST_P(Sle4442, ChangeBeforeVerificationIsRefused) {
    start("sle4442");
    // The later comp_key with the transport value succeeding shows that the refused change left
    // the PSC as it was.
    EXPECT_EQ(modify_key(0, 3, kOther), -9);
    EXPECT_EQ(comp_key(0, 3, kTransport), 0);  // the PSC did not change
}

TEST_P(Sle4442, HexVariantsPresentTheSpelledBytes) {
    // The psc= setting gives the simulated card the PSC spelled by these hex digits.
    start("sle4442:psc=0A1B2C");
    char text[] = "0a1b2c";
    EXPECT_EQ(comp_key_hex(0, 3, text), 0);
    // comp_key_hex rewrites the caller's buffer in upper case, so the text must be writable.
    EXPECT_STREQ(text, "0A1B2C");
    char bad[] = "0a1b2x";
    EXPECT_EQ(comp_key_hex(0, 3, bad), -15);
    // The same unconvertible text is refused by modify_key_hex too, before anything is sent.
    EXPECT_EQ(modify_key_hex(0, 3, bad), -9);
    char number[] = "2000123456789010";
    // Sixteen hex digits make eight bytes, which are written from address 36.
    EXPECT_EQ(write_42_hex(0, 36, 8, number), 0);
    uint8_t back[8];
    ASSERT_EQ(read_42(0, 36, 8, back), 0);
    EXPECT_EQ(to_hex(back, 8), "2000123456789010");
    // Nothing reached the card for the text that did not convert.
    auto reqs = requests();
    EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](auto& r) { return r.rfind("7A:", 0) == 0; }), 1);
    EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](auto& r) { return r.rfind("79:", 0) == 0; }), 0);
}

TEST_P(Sle4442, ProtectedByteNeverChanges) {
    start("sle4442");
    ASSERT_EQ(comp_key(0, 3, kTransport), 0);
    const uint8_t value = 0x5A;
    ASSERT_EQ(write_42(0, 10, 1, &value), 0);
    const uint8_t wrong = 0x00;
    // writep_42 needs the byte's current value: 0x00 against the stored 0x5A is refused.
    EXPECT_EQ(writep_42(0, 10, 1, &wrong), -9);  // protection needs the byte's value
    uint8_t prot[4];
    ASSERT_EQ(readp_42(0, 4, prot), 0);
    // Address 10 maps to prot[1] bit 2 (10 / 8 = 1, 10 % 8 = 2, so the mask is 0x04). A set bit
    // means the byte can still be written.
    EXPECT_EQ(prot[1] & 0x04, 0x04);  // still writable
    ASSERT_EQ(writep_42(0, 10, 1, &value), 0);
    ASSERT_EQ(readp_42(0, 4, prot), 0);
    EXPECT_EQ(prot[1] & 0x04, 0x00);
    const uint8_t other = 0xA5;
    EXPECT_EQ(write_42(0, 10, 1, &other), -9);
    uint8_t back = 0;
    ASSERT_EQ(read_42(0, 10, 1, &back), 0);
    EXPECT_EQ(back, value);
}

TEST_P(Sle4442, CardTestsTellTheFamilies) {
    start("sle4442");
    EXPECT_EQ(check_42(0), 0);
    EXPECT_EQ(check_28(0), -10);
    // With no card, both family checks give -10; once an SLE4428 is inserted, only check_28
    // succeeds.
    sim().ok("remove");
    EXPECT_EQ(check_42(0), -10);
    EXPECT_EQ(check_28(0), -10);
    sim().ok("insert sle4428");
    EXPECT_EQ(check_42(0), -10);
    EXPECT_EQ(check_28(0), 0);
}

TEST_P(Sle4442, FailureInALaterChunkKeepsTheEarlierOnes) {
    start("sle4442");
    ASSERT_EQ(comp_key(0, 3, kTransport), 0);
    const auto data = pattern(88, 7);
    // With skip=1 the first chunk still goes through, as the checks below show, and a later
    // request gets a bad check.
    sim().ok("fault badcheck skip=1");
    EXPECT_EQ(write_42(0, 100, 88, data.data()), -9);
    std::vector<uint8_t> back(88, 0);
    ASSERT_EQ(read_42(0, 100, 88, back.data()), 0);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 44, data.begin()));  // first chunk written

    std::vector<uint8_t> out(96, 0xEE);
    sim().ok("fault badcheck skip=1");
    EXPECT_EQ(read_42(0, 100, 96, out.data()), -8);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 44, data.begin()));  // first chunk kept
    // Bytes from 48 on keep their 0xEE fill; bytes 44 to 47 are not checked.
    EXPECT_TRUE(std::all_of(out.begin() + 48, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_P(Sle4442, CardPulledBetweenChunks) {
    start("sle4442");
    std::vector<uint8_t> out(256, 0xEE);
    // The pull fault comes after two requests, so the start of the buffer is filled and out[96] is
    // not.
    sim().ok("fault pull skip=2");
    EXPECT_EQ(read_42(0, 0, 256, out.data()), -8);
    EXPECT_EQ(out[0], 0xA2);
    EXPECT_EQ(out[96], 0xEE);
    int16_t flag = 1;
    // After the pull, get_status reports a flag of 0.
    EXPECT_EQ(get_status(0, &flag), 0);
    EXPECT_EQ(flag, 0);
}

TEST_P(Sle4442, AnswerOfTheWrongLengthIsAFailure) {
    start("sle4442");
    uint8_t out[8];
    int16_t counter = 0;
    const struct {
        const char* fault;
        std::function<int16_t()> call;
    } cases[] = {
        {"fault shorter", [&] { return read_42(0, 0, 8, out); }},
        {"fault longer", [&] { return read_42(0, 0, 8, out); }},
        {"fault shorter", [&] { return readp_42(0, 4, out); }},
        {"fault longer", [&] { return readp_42(0, 4, out); }},
        {"fault shorter", [&] { return read_key(0, 3, out); }},
        {"fault longer", [&] { return read_key(0, 3, out); }},
        {"fault longer", [&] { return read_counter(0, &counter); }},
        {"fault shorter arg=4", [&] { return read_counter(0, &counter); }},  // no counter byte at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim().ok(c.fault);
        EXPECT_EQ(c.call(), -8);
    }
    EXPECT_EQ(read_42(0, 0, 8, out), 0);
    EXPECT_EQ(read_counter(0, &counter), 0);
}

// Each test runs once for every link that all_links() yields, named by link_case_name.
INSTANTIATE_TEST_SUITE_P(Links, Sle4442, all_links(), link_case_name);

}  // namespace
}  // namespace pexan::test
