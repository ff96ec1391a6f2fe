// Requests meant for another bus or family never touch a card, and the
// reader's non-card commands are unknown to every card.
#include <gtest/gtest.h>

#include "card.h"
#include "sim_requests.h"
#include "status.h"

namespace pexan::sim {
namespace {

using namespace test;

struct Request {
    const char* what;
    uint8_t type;
    uint8_t command;
    std::vector<uint8_t> data;
};

// Each would change a card of its own family (a wrong PSC spends an attempt).
std::vector<Request> foreign_requests() {
    std::vector<Request> out;
    // Each EEPROM code 0x01-0x07 gets its own write, so every size is tried on non-EEPROM cards.
    for (uint8_t code = 0x01; code <= 0x07; ++code) {
        out.push_back({"eeprom write", code, kWrite, memory_write(code, 0, {0x00, 0x11, 0x22, 0x33})});
    }
    out.push_back({"sle4442 verify", 0x25, kVerify, psc_request(0x25, {0x01, 0x02, 0x03})});
    out.push_back({"sle4442 write", 0x25, kWrite, memory_write(0x25, 0, {0x00})});
    out.push_back({"sle4428 verify", 0x23, kVerify, psc_request(0x23, {0x01, 0x02})});
    out.push_back({"sle4428 write", 0x23, kWrite, memory_write(0x23, 0, {0x00})});
    out.push_back({"at45 write", 0x15, kWrite, at45_write(0, 0, {0x00})});
    out.push_back({"at45 status", 0x15, kStatus, at45_status()});
    // Type 0x99 belongs to no family, so every card must refuse it.
    out.push_back({"unknown type", 0x99, kWrite, memory_write(0x99, 0, {0x00})});
    return out;
}

// `own_types` lists the type codes a card answers. Every EEPROM card answers all seven EEPROM
// codes whatever its size, so those requests are skipped for it.
struct CardKind {
    const char* description;
    std::vector<uint8_t> own_types;
};
void PrintTo(const CardKind& c, std::ostream* os) { *os << c.description; }

class WrongFamily : public ::testing::TestWithParam<CardKind> {};

TEST_P(WrongFamily, IsRefusedAndChangesNothing) {
    const CardKind& kind = GetParam();
    // `make_card` is given no error string here; the description must be valid.
    auto card = make_card(kind.description, nullptr);
    ASSERT_NE(card, nullptr);
    card->power_on();
    const auto before = card->snapshot();
    for (const Request& request : foreign_requests()) {
        // Requests for the card's own types are skipped; every other request must get
        // kWrongCardType, and the snapshot taken before the loop must still match after it.
        if (std::find(kind.own_types.begin(), kind.own_types.end(), request.type) != kind.own_types.end()) continue;
        SCOPED_TRACE(request.what);
        EXPECT_EQ(card->handle(request.command, request.data).status, status::kWrongCardType);
    }
    EXPECT_EQ(card->snapshot(), before);
}

TEST_P(WrongFamily, ReaderCommandsAreUnknownAndEmptyRequestsBad) {
    auto card = make_card(GetParam().description, nullptr);
    ASSERT_NE(card, nullptr);
    const uint8_t own = GetParam().own_types.front();
    // These four reader commands are sent to an unpowered card with its own type; each must be
    // unknown.
    for (uint8_t command : {uint8_t{0x71}, uint8_t{0x74}, uint8_t{0x7B}, uint8_t{0x7E}}) {
        EXPECT_EQ(card->handle(command, Bytes{own, 0}).status, status::kUnknownCommand) << int{command};
    }
    // An empty request has no type byte, so it is a bad request before any type check.
    EXPECT_EQ(card->handle(kRead, {}).status, status::kBadRequest);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, WrongFamily,
    ::testing::Values(CardKind{"sle4442", {0x25}}, CardKind{"sle4428", {0x23}},
                      CardKind{"24c01a", {1, 2, 3, 4, 5, 6, 7}}, CardKind{"24c16", {1, 2, 3, 4, 5, 6, 7}},
                      CardKind{"24c64", {1, 2, 3, 4, 5, 6, 7}}, CardKind{"at45d041", {0x15}}),
    [](const auto& test_case) { return std::string(test_case.param.description); });

}  // namespace
}  // namespace pexan::sim
