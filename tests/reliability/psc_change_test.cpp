// The issuing loop with a fault on each exchange of the tick that changes a
// card's PSC. The card then holds the old or the new PSC, never anything
// else, and no PSC attempt is used; the tick's outcome says which PSC it
// knows is on the card: the old one until the card acknowledged the change,
// the new one after that; only a change whose answer was lost leaves it open.
// Every outcome but success is reported, and the next tick goes on as the
// loop should.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "counting_host.h"
#include "issuing_loop.h"
#include "pexan.h"
#include "program_state.h"
#include "reader_test.h"
#include "shared_support.h"

namespace pexan::reliability {
namespace {

using cardtool::TickOutcome;

const std::vector<uint8_t> kOld{0xFF, 0xFF, 0xFF};
const std::vector<uint8_t> kNew{0x12, 0xAB, 0x56};
// The SLE4442 image: 256 main bytes, 4 protection bytes, the counter, the PSC.
constexpr std::size_t kCounterAt = 260;
constexpr std::size_t kPscAt = 261;

// The requests of a tick that issues a card.
const char* const kTick[] = {"74", "76", "7C", "76", "7A", "79", "72", "71", "7A"};

enum class Kind { AnswerLost, Unplugged, Pulled };

struct Expectation {
    TickOutcome outcome;
    enum { Old, New, OldOrNew } psc;
};

// Power off and on are tried twice: a lost answer is made good by the second
// try, while an unplugged reader fails both. With the card pulled the reader
// still powers down (nothing to do) but cannot power up.
Expectation expected(std::size_t at, Kind kind) {
    using T = TickOutcome;
    switch (at) {
    case 0: return {T::NoCard, Expectation::Old};
    case 1: return {T::NotSle4442, Expectation::Old};
    case 2:  // the error counter, then the card's first bytes: nothing presented yet
    case 3: return {T::CardUnread, Expectation::Old};
    case 4: return {T::OldPscRefused, Expectation::Old};
    case 5: return {T::ChangeRefused, Expectation::OldOrNew};
    case 6:
        if (kind == Kind::AnswerLost) return {T::Issued, Expectation::New};
        return {kind == Kind::Unplugged ? T::PowerOffFailed : T::PowerOnFailed, Expectation::New};
    case 7: return {kind == Kind::AnswerLost ? T::Issued : T::PowerOnFailed, Expectation::New};
    default: return {T::NewPscRefused, Expectation::New};
    }
}

const char* fault_for(Kind kind) {
    return kind == Kind::AnswerLost ? "bad_check" : kind == Kind::Unplugged ? "unplugged" : "card_pulled";
}

class PscChange : public ::testing::TestWithParam<Link> {};

TEST_P(PscChange, FaultOnEachExchangeOfTheIssuingTick) {
    SimReader reader(GetParam(), {"--card", "sle4442"});
    for (std::size_t at = 0; at < std::size(kTick); ++at) {
        for (Kind kind : {Kind::AnswerLost, Kind::Unplugged, Kind::Pulled}) {
            SCOPED_TRACE(std::string(fault_for(kind)) + " on request " + std::to_string(at) + " (" + kTick[at] + ")");
            reader.sim().ok("insert sle4442");
            CountingHost host("FFFFFF", "12ab56");
            cardtool::ProgramState state;
            cardtool::IssuingLoop loop(state, host, host, host, host, host);
            loop.start(700);

            reader.requests();
            reader.sim().ok(fault_line(fault_named(fault_for(kind)), GetParam(), static_cast<uint32_t>(at)));
            const TickOutcome outcome = loop.tick();
            reader.sim().ok("clearfaults");
            const auto requests = reader.requests();
            ASSERT_GT(requests.size(), at);
            EXPECT_EQ(requests[at].substr(0, 2), kTick[at]) << "the fault struck another request";

            const Expectation want = expected(at, kind);
            EXPECT_EQ(static_cast<int>(outcome), static_cast<int>(want.outcome));
            EXPECT_TRUE(host.enabled()) << "the loop stopped itself";
            EXPECT_EQ(host.boxes_with_timer_on, 0u);
            if (outcome == TickOutcome::Issued) {
                EXPECT_EQ(host.last_log(), "修改密码成功");
                EXPECT_EQ(host.boxes, 0u);
            } else {
                EXPECT_GE(host.boxes + host.log_lines, 1u) << "a failure nobody was told of";
            }

            const auto image = reader.card_image();
            if (kind == Kind::Pulled) {
                EXPECT_TRUE(image.empty());
                continue;  // the card left; nothing more to know about it
            }
            ASSERT_EQ(image.size(), 264u);
            const std::vector<uint8_t> psc(image.begin() + kPscAt, image.begin() + kPscAt + 3);
            EXPECT_EQ(image[kCounterAt], 0x07) << "a PSC attempt was used";
            switch (want.psc) {
            case Expectation::Old: EXPECT_EQ(psc, kOld); break;
            case Expectation::New: EXPECT_EQ(psc, kNew); break;
            case Expectation::OldOrNew: EXPECT_TRUE(psc == kOld || psc == kNew); break;
            }

            if (kind == Kind::Unplugged) {
                ASSERT_EQ(reader.reopen(), 0);
            }
            // The next tick: a card seen as absent, or not read yet, is
            // handled now; any other is left alone until it is taken out.
            reader.requests();
            const TickOutcome next = loop.tick();
            if (outcome == TickOutcome::NoCard || outcome == TickOutcome::CardUnread) {
                EXPECT_EQ(static_cast<int>(next), static_cast<int>(TickOutcome::Issued));
            } else {
                EXPECT_EQ(static_cast<int>(next), static_cast<int>(TickOutcome::AlreadyDone));
                EXPECT_EQ(reader.requests(), std::vector<std::string>{"74:"});
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, PscChange, ::testing::Values(Link::Serial, Link::Usb), test::link_case_name);

}  // namespace
}  // namespace pexan::reliability

namespace pexan::reliability {
namespace {

// An issued card left in the reader on a noisy line: were a lost status
// answer taken for an empty slot, the loop would take the card for a new
// one on the next poll and present the old PSC to it, using one of its PSC
// attempts each time; the third would lock the card.
TEST(IssuedCardLeftInTheReader, LostStatusAnswersCostItNoPscAttempt) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    CountingHost host("FFFFFF", "12ab56");
    cardtool::ProgramState state;
    cardtool::IssuingLoop loop(state, host, host, host, host, host);
    loop.start(700);
    ASSERT_EQ(static_cast<int>(loop.tick()), static_cast<int>(TickOutcome::Issued));
    for (int poll = 0; poll < 3; ++poll) {
        reader.sim().ok("fault badcheck");
        loop.tick();
        loop.tick();
    }
    const auto image = reader.card_image();
    ASSERT_EQ(image.size(), 264u);
    EXPECT_EQ(image[kCounterAt], 0x07) << "PSC attempts used on a card the loop had issued";
}

}  // namespace
}  // namespace pexan::reliability
