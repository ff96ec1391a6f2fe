// The issuing loop after it lost sight of the slot: status answers lost, the
// port closed and opened again, or the reader unplugged and plugged back in
// (which powers the card down: an accepted PSC reads hidden again), while
// the card it had finished with stays or is swapped for another, on both
// sides of the reader. For each way the first card ended and each card found
// in the slot afterwards: the requests of the tick that looks again, what it
// reports, and the PSC attempts the card in the slot has left. A card already
// issued gets no PSC it could refuse, a card already refused gets none; a
// new card is handled as any new card and never locked.
#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "counting_host.h"
#include "issuing_loop.h"
#include "pexan.h"
#include "program_state.h"
#include "shared_support.h"

namespace pexan::reliability {
namespace {

using Commands = std::vector<std::string>;

// The SLE4442 image: 256 main bytes, 4 protection bytes, the counter, the PSC.
constexpr std::size_t kSle4442Image = 264;
constexpr std::size_t kCounterAt = 260;
constexpr std::size_t kPscAt = 261;
const std::vector<uint8_t> kNew{0x12, 0xAB, 0x56};

enum class First { Issued, OldPscRefused, ChangeRefused, NotSle4442 };
enum class InSlot { Same, Fresh, ReducedCounter, OtherPsc, NotSle4442, Unreadable };
enum class Loss { AnswersLost, PortReopened, ReaderUnplugged };

const char* name(First f) {
    switch (f) {
    case First::Issued: return "Issued";
    case First::OldPscRefused: return "OldPscRefused";
    case First::ChangeRefused: return "ChangeRefused";
    case First::NotSle4442: return "NotSle4442";
    }
    return "?";
}
const char* name(InSlot s) {
    switch (s) {
    case InSlot::Same: return "SameCard";
    case InSlot::Fresh: return "FreshCard";
    case InSlot::ReducedCounter: return "CardWithTwoAttempts";
    case InSlot::OtherPsc: return "CardWithAnotherPsc";
    case InSlot::NotSle4442: return "CardOfAnotherFamily";
    case InSlot::Unreadable: return "UnreadableForAWhile";
    }
    return "?";
}
const char* name(Loss l) {
    switch (l) {
    case Loss::AnswersLost: return "AnswersLost";
    case Loss::PortReopened: return "PortReopened";
    case Loss::ReaderUnplugged: return "ReaderUnplugged";
    }
    return "?";
}

void PrintTo(First f, std::ostream* out) { *out << name(f); }
void PrintTo(InSlot s, std::ostream* out) { *out << name(s); }
void PrintTo(Loss l, std::ostream* out) { *out << name(l); }

// The first card, and what makes its tick end as named.
struct FirstCard {
    const char* card;
    const char* fault;  // queued before its tick, or ""
    cardtool::TickOutcome outcome;
};
FirstCard first_card(First f) {
    using T = cardtool::TickOutcome;
    switch (f) {
    case First::Issued: return {"sle4442", "", T::Issued};
    case First::OldPscRefused: return {"sle4442:psc=123456", "", T::OldPscRefused};
    // The card takes the new PSC; only the answer saying so is lost.
    case First::ChangeRefused: return {"sle4442", "fault badcheck on=79", T::ChangeRefused};
    case First::NotSle4442: return {"24c02", "", T::NotSle4442};
    }
    return {};
}

// What goes into the slot while the loop cannot see it ("" keeps the card).
const char* swap_in(InSlot s) {
    switch (s) {
    case InSlot::Same: return "";
    case InSlot::Fresh:
    case InSlot::Unreadable: return "sle4442";
    case InSlot::ReducedCounter: return "sle4442:psc=654321:attempts=2";
    case InSlot::OtherPsc: return "sle4442:psc=654321";
    case InSlot::NotSle4442: return "24c02";
    }
    return "";
}

// The tick that looks again: its requests, the last text it showed or
// logged ("" for none), and the attempts the card in the slot has left
// after it (-1: not an SLE4442).
struct Want {
    Commands commands;
    std::string text;
    int attempts;
    bool new_psc_on_card;
};

const Commands kIdentity{"74", "76", "7C", "7C", "76"};  // SLE test, PSC and counter read back, first 48 bytes
const Commands kTakeUp{"74", "76", "7C", "76"};           // SLE test, counter, first 48 bytes
const Commands kProbe{"7A"};                              // the new PSC, accepted only by the card issued
const Commands kProbeRefused{"7A", "7C", "7C"};           // and read back: PSC and counter
const Commands kIssueTail{"7A", "79", "72", "71", "7A"};
const Commands kRefusedTail{"7A", "7C"};

Commands operator+(Commands a, const Commands& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kIssuedLog = "修改密码成功";
const std::string kNotSleLog = "非4442卡，请换卡！";
const std::string kRefusedTo = " 校验密码失败,卡片错误计数为: ";
const std::string kUnclearLog = "无法确认是否换了卡片，新卡请取出重插";

Want wanted(First first, InSlot slot, Loss loss) {
    const bool seen_before = first != First::NotSle4442;  // an SLE4442 the loop knows
    // The first card holds a PSC the loop gave it (the new one), accepted
    // until the card is powered down.
    const bool holds_given = first == First::Issued || first == First::ChangeRefused;
    // A card read with a full counter and its PSC hidden may be that card
    // after a power loss: the new PSC tells.
    const Commands look = !seen_before ? kTakeUp : holds_given ? kIdentity + kProbeRefused : kIdentity;
    switch (slot) {
    case InSlot::Same:
        if (holds_given) return {loss == Loss::ReaderUnplugged ? kIdentity + kProbe : kIdentity, "", 3, true};
        if (first == First::OldPscRefused) return {kIdentity, kUnclearLog, 2, false};
        return {{"74", "76"}, kNotSleLog, -1, false};
    case InSlot::Fresh:
    case InSlot::Unreadable: return {look + kIssueTail, kIssuedLog, 3, true};
    case InSlot::ReducedCounter:
        // Two attempts like the refused card, and the same data: no telling
        // them apart, so nothing is presented.
        if (first == First::OldPscRefused) return {kIdentity, kUnclearLog, 2, false};
        return {(seen_before ? kIdentity : kTakeUp) + kRefusedTail, kRefusedTo + "1", 1, false};
    case InSlot::OtherPsc:
        // Refused by the probe and then by the old PSC: two attempts, one
        // left. The cost of telling a card with the same data apart.
        if (holds_given) return {look + kRefusedTail, kRefusedTo + "1", 1, false};
        return {look + kRefusedTail, kRefusedTo + "2", 2, false};
    case InSlot::NotSle4442: return {{"74", "76"}, kNotSleLog, -1, false};
    }
    return {};
}

Commands commands_of(const std::vector<std::string>& requests) {
    Commands out;
    for (const auto& r : requests) out.push_back(r.substr(0, 2));
    return out;
}

class AfterLostSight : public ::testing::TestWithParam<std::tuple<First, InSlot, Loss, Link>> {
protected:
    AfterLostSight()
        : reader(std::get<3>(GetParam()), {"--card", first_card(std::get<0>(GetParam())).card}),
          host("FFFFFF", "12ab56"),
          loop(state, host, host, host, host, host) {}

    // One tick; the last text it showed or logged, "" for none.
    std::string tick_text() {
        const uint64_t boxes = host.boxes, logs = host.log_lines;
        loop.tick();
        if (host.boxes > boxes) return std::string(host.last_box());
        if (host.log_lines > logs) return std::string(host.last_log());
        return {};
    }
    int attempts_in_slot() {
        const auto image = reader.card_image();
        if (image.size() != kSle4442Image) return -1;
        return std::popcount(static_cast<unsigned>(image[kCounterAt]));
    }
    bool new_psc_in_slot() {
        const auto image = reader.card_image();
        return image.size() == kSle4442Image && std::equal(kNew.begin(), kNew.end(), image.begin() + kPscAt);
    }

    SimReader reader;
    CountingHost host;
    cardtool::ProgramState state;
    cardtool::IssuingLoop loop;
};

TEST_P(AfterLostSight, NoAttemptOnAKnownCardAndNoCardSkipped) {
    const auto [first, slot, loss, link] = GetParam();
    const FirstCard f = first_card(first);
    loop.start(700);
    if (*f.fault) reader.sim().ok(f.fault);
    ASSERT_EQ(static_cast<int>(loop.tick()), static_cast<int>(f.outcome));
    reader.sim().ok("clearfaults");
    ASSERT_EQ(state.CardDone, 1);

    // The slot out of sight, and the operator's swap meanwhile.
    auto swap = [&] {
        if (*swap_in(slot)) reader.sim().ok(std::string("insert ") + swap_in(slot));
    };
    switch (loss) {
    case Loss::AnswersLost:
        reader.sim().ok("fault badcheck count=2");
        EXPECT_EQ(static_cast<int>(loop.tick()), static_cast<int>(cardtool::TickOutcome::NoCard));
        swap();
        EXPECT_EQ(static_cast<int>(loop.tick()), static_cast<int>(cardtool::TickOutcome::NoCard));
        break;
    case Loss::PortReopened:  // as the connect button does it
        close_reader();
        loop.reader_reconnected();
        EXPECT_EQ(static_cast<int>(loop.tick()), static_cast<int>(cardtool::TickOutcome::NoCard));
        swap();
        ASSERT_EQ(reader.open(), 0);
        loop.reader_reconnected();
        break;
    case Loss::ReaderUnplugged:
        reader.sim().ok("fault disconnect");
        EXPECT_EQ(static_cast<int>(loop.tick()), static_cast<int>(cardtool::TickOutcome::NoCard));
        swap();
        ASSERT_EQ(reader.reopen(), 0);
        break;
    }
    EXPECT_NE(state.LastStatus, 0);
    reader.requests();

    if (slot == InSlot::Unreadable) {
        // The card's reads after the SLE test keep failing: nothing is
        // presented meanwhile, and the log says so once.
        std::vector<std::string> texts;
        for (int i = 0; i < 3; ++i) {
            reader.sim().ok("fault badcheck skip=2");
            texts.push_back(tick_text());
            reader.sim().ok("clearfaults");
            EXPECT_EQ(commands_of(reader.requests()), (Commands{"74", "76", "7C"})) << "tick " << i;
        }
        const std::string waiting = first == First::NotSle4442 ? "读卡失败，暂不校验密码" : "状态读取失败，等待确认卡片";
        EXPECT_EQ(texts, (std::vector<std::string>{waiting, "", ""}));
        EXPECT_EQ(attempts_in_slot(), 3);
    }

    const Want want = wanted(first, slot, loss);
    EXPECT_EQ(tick_text(), want.text);
    EXPECT_EQ(commands_of(reader.requests()), want.commands);
    EXPECT_EQ(attempts_in_slot(), want.attempts);
    EXPECT_EQ(new_psc_in_slot(), want.new_psc_on_card);
    EXPECT_EQ(host.boxes_with_timer_on, 0u);
    EXPECT_TRUE(host.enabled());

    // From then on the card is left alone until it is taken out.
    EXPECT_EQ(tick_text(), "");
    EXPECT_EQ(commands_of(reader.requests()), Commands{"74"});
    EXPECT_EQ(attempts_in_slot(), want.attempts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterLostSight,
    ::testing::Combine(::testing::Values(First::Issued, First::OldPscRefused, First::ChangeRefused, First::NotSle4442),
                       ::testing::Values(InSlot::Same, InSlot::Fresh, InSlot::ReducedCounter, InSlot::OtherPsc,
                                         InSlot::NotSle4442, InSlot::Unreadable),
                       ::testing::Values(Loss::AnswersLost, Loss::PortReopened, Loss::ReaderUnplugged),
                       ::testing::Values(Link::Usb, Link::Serial)),
    [](const auto& test) {
        return std::string(name(std::get<0>(test.param))) + "_" + name(std::get<1>(test.param)) + "_" +
               name(std::get<2>(test.param)) + "_" + link_name(std::get<3>(test.param));
    });

}  // namespace
}  // namespace pexan::reliability
