// Card descriptions.
#include <gtest/gtest.h>

#include <cctype>

#include "card.h"
#include "sim_requests.h"
#include "status.h"

namespace pexan::sim {
namespace {

using namespace test;

struct Described {
    const char* description;
    const char* family;
    uint8_t command;                // a request whose answer shows the options
    std::vector<uint8_t> data;
    Answer answer;
};
// Lets gtest print a failing case as its description instead of raw struct bytes.
void PrintTo(const Described& c, std::ostream* os) { *os << c.description; }

class GoodDescriptions : public ::testing::TestWithParam<Described> {};

// `error` starts non-empty, so the later check proves `make_card` clears it on success rather than
// leaving it untouched.
TEST_P(GoodDescriptions, BuildTheDescribedCard) {
    const Described& d = GetParam();
    std::string error = "stale";
    auto card = make_card(d.description, &error);
    ASSERT_NE(card, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(card->family(), d.family);
    card->power_on();
    const Answer answer = card->handle(d.command, d.data);
    EXPECT_EQ(answer.status, d.answer.status);
    EXPECT_EQ(answer.data, d.answer.data);
}

// Each case checks one option through the card's answer. Family names are case-insensitive, and
// "24c01" builds family "24c01a". The number option shows up at address 36 with two digits per
// byte: "2000123456789010" reads back as 0x20 0x00 0x12 0x34 0x56 0x78 0x90 0x10.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodDescriptions,
    ::testing::Values(
        Described{"sle4442", "sle4442", kVerify, psc_request(0x25, {0xFF, 0xFF, 0xFF}), {status::kOk, {}}},
        Described{"sle4442:psc=123456", "sle4442", kVerify, psc_request(0x25, {0x12, 0x34, 0x56}),
                  {status::kOk, {}}},
        Described{"SLE4442:psc=abcdef", "sle4442", kVerify, psc_request(0x25, {0xAB, 0xCD, 0xEF}),
                  {status::kOk, {}}},
        Described{"sle4442:psc=FFFFFF:attempts=1", "sle4442", kReadSecurity, security_request(0x25),
                  {status::kOk, {0x01, 0, 0, 0}}},
        Described{"sle4442:locked", "sle4442", kReadSecurity, security_request(0x25),
                  {status::kOk, {0x00, 0, 0, 0}}},
        Described{"sle4442:number=2000123456789010:attempts=2", "sle4442", kRead, memory_read(0x25, 36, 8),
                  {status::kOk, {0x20, 0x00, 0x12, 0x34, 0x56, 0x78, 0x90, 0x10}}},
        Described{"sle4428", "sle4428", kVerify, psc_request(0x23, {0xFF, 0xFF}), {status::kOk, {}}},
        Described{"sle4428:psc=1234:attempts=3", "sle4428", kReadSecurity, security_request(0x23),
                  {status::kOk, {0x07, 0, 0}}},
        Described{"sle4428:locked", "sle4428", kVerify, psc_request(0x23, {0xFF, 0xFF}),
                  {status::kCardLocked, {}}},
        Described{"24c01", "24c01a", kRead, memory_read(0x01, 0x7F, 2), {status::kOk, {0xFF, 0xFF}}},
        Described{"24c02:fill=00", "24c02", kRead, memory_read(0x02, 0xFF, 1), {status::kOk, {0x00}}},
        Described{"at45d041", "at45d041", kStatus, at45_status(), {status::kOk, {0x9C}}},
        Described{"at45d041:answer=FF", "at45d041", kStatus, at45_status(), {status::kOk, {0xFF}}},
        Described{"at45d041:answer=dead", "at45d041", kStatus, at45_status(), {status::kOk, {0x00}}}),
    [](const auto& test_case) {
        std::string name;
        // gtest names allow only letters, digits and underscores, so every other character becomes
        // '_': "sle4442:psc=123456" becomes "sle4442_psc_123456". The cast avoids passing a
        // negative char to isalnum.
        for (const char* c = test_case.param.description; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(BadDescriptions, GiveNoCardAndSayWhy) {
    // Every entry must be refused. They cover unknown families, PSCs of the wrong length or with
    // non-hex digits, attempt counts out of range, options a family does not take, values that are
    // missing or the wrong length, and empty fields.
    for (const char* description :
         {"", "sle4443", "24c128", "sle4442:psc=12345", "sle4442:psc=12345G", "sle4442:attempts=4",
          "sle4442:attempts=", "sle4442:fill=00", "sle4428:psc=123456", "sle4428:attempts=9", "24c02:fill=1",
          "24c02:bogus", "24c02:fill", "at45d041:answer=7", "at45d041:fill=00", "at45d041:", "sle4442::locked",
          "sle4442:number=12345678", "sle4428:number=2000123456789010"}) {
        std::string error;
        EXPECT_EQ(make_card(description, &error), nullptr) << description;
        EXPECT_FALSE(error.empty()) << description;
    }
}

}  // namespace
}  // namespace pexan::sim
