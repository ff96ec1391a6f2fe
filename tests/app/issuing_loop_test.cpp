// The automatic issuing loop, tick by tick, against the simulated reader.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "pexan.h"
#include "platform_error.h"
#include "psc.h"
#include "sim_reader.h"
#include "tool.h"

namespace cardtool::test {
namespace {

using pexan::test::Link;
using pexan::test::SimReader;

using Commands = std::vector<std::string>;
using Events = std::vector<Event>;

// Events as a tick records them; `on` is the timer's state at that moment.
Event timer_off() { return {Event::TimerOff, {}, 0, false}; }
Event timer_on() { return {Event::TimerOn, {}, 0, true}; }
Event pause(int32_t ms, bool on) { return {Event::Pause, {}, ms, on}; }
Event log(const std::string& text, bool on) { return {Event::Log, text, 0, on}; }
Event plain(const std::string& text) { return {Event::Plain, text, 0, false}; }
Event info(const std::string& text) { return {Event::Information, text, 0, false}; }

// A successful tick's requests: status, SLE4442 test, error counter, the
// card's first bytes, old PSC, change, power off and on, new PSC.
const Commands kIssue{"74", "76", "7C", "76", "7A", "79", "72", "71", "7A"};

class IssuingLoop : public ::testing::Test {
protected:
    // Starts the reader with the given card arguments, opens it and starts
    // the loop as the operator does.
    void start(const std::vector<std::string>& sim_args) {
        reader = std::make_unique<SimReader>(Link::Usb, sim_args);
        tool.handlers.Button8Click();
        ASSERT_TRUE(tool.window.timer.enabled());
        tool.window.events.clear();
    }
    TickOutcome tick() { return tool.handlers.Timer1Timer(); }
    Events take_events() { return std::exchange(tool.window.events, {}); }

    void TearDown() override {
        // A box shown with the timer on would let a nested tick start.
        EXPECT_TRUE(tool.window.boxes_with_timer_on().empty());
        EXPECT_TRUE(tool.window.timer.enabled()) << "only 发卡结束 ends the loop";
    }

    std::unique_ptr<SimReader> reader;
    Tool tool;
};

TEST_F(IssuingLoop, NoCardLogsAndWaitsASecond) {
    start({});
    tool.state().CardDone = 1;
    EXPECT_EQ(tick(), TickOutcome::NoCard);
    EXPECT_EQ(take_events(), (Events{log("请插入卡片", true), pause(1000, true)}));
    EXPECT_EQ(tool.state().CardDone, 0);
    EXPECT_EQ(reader->commands(), (Commands{"74"}));
}

// A status answer lost on the line reads as "no card" and is logged so, but
// it is no sign that the card was taken out: the card in the reader keeps
// its one attempt per insertion. Read again without a PSC, it looks like
// any other card with two attempts left, so it is left alone, and the log
// says why once.
TEST_F(IssuingLoop, LostStatusAnswerDoesNotMakeTheCardNew) {
    start({"--card", "sle4442:psc=123456"});
    EXPECT_EQ(tick(), TickOutcome::OldPscRefused);
    take_events();
    reader->sim().ok("fault badcheck");
    EXPECT_EQ(tick(), TickOutcome::NoCard);
    EXPECT_EQ(take_events(), (Events{log("请插入卡片", true), pause(1000, true)}));
    EXPECT_EQ(tool.state().CardDone, 1);
    reader->commands();
    EXPECT_EQ(tick(), TickOutcome::CardUnclear);
    EXPECT_EQ(take_events(), (Events{log("无法确认是否换了卡片，新卡请取出重插", true)}));
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "7C", "7C", "76"}));
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_TRUE(take_events().empty());
    EXPECT_EQ(ErrorCounterText(0), "2");
}

TEST_F(IssuingLoop, IssuesANewCardOnceAndLeavesItAloneUntilTakenOut) {
    start({"--card", "sle4442"});
    tool.window.new_psc = "12ab56";
    EXPECT_EQ(tick(), TickOutcome::Issued);
    EXPECT_EQ(take_events(), (Events{pause(100, true), timer_off(), pause(500, false), log("修改密码成功", false), timer_on()}));
    EXPECT_EQ(tool.state().CardDone, 1);
    EXPECT_EQ(reader->requests(), (Commands{"74:", "76:250000000008", "7C:2500", "76:250000000030", "7A:25000003FFFFFF",
                                            "79:2500000312AB56", "72:", "71:", "7A:2500000312AB56"}));

    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_TRUE(take_events().empty());
    EXPECT_EQ(reader->commands(), (Commands{"74", "74"}));

    reader->sim().ok("remove");
    EXPECT_EQ(tick(), TickOutcome::NoCard);
    reader->sim().ok("insert sle4442");
    EXPECT_EQ(tick(), TickOutcome::Issued);
}

TEST_F(IssuingLoop, IssuesCardAfterCardFromAFeed) {
    start({"--feed", "sle4442", "--feed", "sle4442", "--feed", "sle4442"});
    int issued = 0;
    for (int i = 0; i < 20 && issued < 3; ++i) issued += tick() == TickOutcome::Issued;
    EXPECT_EQ(issued, 3);
    EXPECT_EQ(tool.window.log(), (std::vector<std::string>{"修改密码成功", "请插入卡片", "修改密码成功", "请插入卡片",
                                                           "修改密码成功"}));
}

TEST_F(IssuingLoop, CardOfAnotherFamilyIsLoggedOnce) {
    start({"--card", "24c02"});
    EXPECT_EQ(tick(), TickOutcome::NotSle4442);
    EXPECT_EQ(take_events(), (Events{timer_off(), log("非4442卡，请换卡！", false), pause(500, false), timer_on()}));
    EXPECT_EQ(tool.state().CardDone, 1);
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_TRUE(take_events().empty());
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "74", "74"}));
}

TEST_F(IssuingLoop, WrongOldPscIsPresentedOncePerInsertion) {
    start({"--card", "sle4442:psc=123456"});
    EXPECT_EQ(tick(), TickOutcome::OldPscRefused);
    EXPECT_EQ(take_events(), (Events{timer_off(), plain(" 校验密码失败,卡片错误计数为: 2"), pause(500, false), timer_on()}));
    EXPECT_EQ(tool.state().CardDone, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "7C", "76", "7A", "7C", "74", "74", "74", "74", "74"}));
    EXPECT_EQ(ErrorCounterText(0), "2") << "the loop used one attempt, not more";

    // Taken out and put in again: one more attempt.
    reader->sim().ok("remove");
    EXPECT_EQ(tick(), TickOutcome::NoCard);
    reader->sim().ok("insert sle4442:psc=123456:attempts=2");
    EXPECT_EQ(tick(), TickOutcome::OldPscRefused);
    EXPECT_EQ(tool.window.shown().back(), "Plain: 校验密码失败,卡片错误计数为: 1");
}

struct TextCase {
    const char* name;
    const char* old_psc;
    const char* new_psc;
    TickOutcome outcome;
    const char* box;
    Commands commands;  // of one tick
};
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class IssuingLoopTexts : public IssuingLoop, public ::testing::WithParamInterface<TextCase> {};

// A text that cannot be sent leaves the card for the next tick, after the
// operator has had the chance to correct it; a wrong length is caught before
// any PSC reaches the card.
TEST_P(IssuingLoopTexts, StopTheTickAndRetryOnTheNext) {
    const TextCase& c = GetParam();
    start({"--card", "sle4442"});
    tool.window.old_psc = c.old_psc;
    tool.window.new_psc = c.new_psc;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tick(), c.outcome);
        EXPECT_EQ(take_events(), (Events{timer_off(), info(c.box), timer_on()}));
        EXPECT_EQ(tool.state().CardDone, 0);
        EXPECT_EQ(reader->commands(), c.commands);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Psc, IssuingLoopTexts,
    ::testing::Values(
        TextCase{"OldFiveLong", "FFFFF", "FFFFFF", TickOutcome::OldPscLength, " 密码位数不是6位 ", {"74", "76"}},
        TextCase{"OldSevenLong", "FFFFFFF", "FFFFFF", TickOutcome::OldPscLength, " 密码位数不是6位 ", {"74", "76"}},
        TextCase{"NewFiveLong", "FFFFFF", "12345", TickOutcome::NewPscLength, " 新密码位数不是6位 ", {"74", "76"}},
        TextCase{"NewSevenLong", "FFFFFF", "1234567", TickOutcome::NewPscLength, " 新密码位数不是6位 ", {"74", "76"}},
        TextCase{"OldNotHex", "FFFFFG", "FFFFFF", TickOutcome::OldPscNotHex, " 密码不是十六进制数字 ", {"74", "76"}},
        TextCase{"NewNotHex", "FFFFFF", "中文", TickOutcome::NewPscNotHex, " 新密码不是十六进制数字 ", {"74", "76", "7C", "76", "7A"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IssuingLoop, RewriteSkipsTheCardTest) {
    start({"--card", "sle4442"});
    tool.window.rewrite = true;
    EXPECT_EQ(tick(), TickOutcome::Issued);
    EXPECT_EQ(reader->commands(), (Commands{"74", "7C", "76", "7A", "79", "72", "71", "7A"}));
}

struct PowerCase {
    const char* name;
    const char* fault;  // spoils answers counted from the tick's status request
    TickOutcome outcome;
    Commands commands;
    Events events;
};
void PrintTo(const PowerCase& c, std::ostream* out) { *out << c.name; }

const Events kIssuedEvents{pause(100, true), timer_off(), pause(500, false), log("修改密码成功", false), timer_on()};

class IssuingLoopPower : public IssuingLoop, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(IssuingLoopPower, EachPowerStepIsTriedTwice) {
    const PowerCase& c = GetParam();
    start({"--card", "sle4442"});
    reader->sim().ok(std::string("fault badcheck ") + c.fault);
    EXPECT_EQ(tick(), c.outcome);
    EXPECT_EQ(reader->commands(), c.commands);
    EXPECT_EQ(take_events(), c.events);
    EXPECT_EQ(tool.state().CardDone, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Retries, IssuingLoopPower,
    ::testing::Values(
        PowerCase{"PowerOffSecondTry", "on=72 count=1", TickOutcome::Issued, {"74", "76", "7C", "76", "7A", "79", "72", "72", "71", "7A"}, kIssuedEvents},
        PowerCase{"PowerOnSecondTry", "on=71 count=1", TickOutcome::Issued, {"74", "76", "7C", "76", "7A", "79", "72", "71", "71", "7A"}, kIssuedEvents},
        // The card is asked once more whether it still holds its acceptance,
        // to be told apart later should the slot go out of sight.
        PowerCase{"PowerOffFailsTwice", "on=72 count=2",
                  TickOutcome::PowerOffFailed,
                  {"74", "76", "7C", "76", "7A", "79", "72", "72", "7C"},
                  {timer_off(), plain(" 卡片下电失败,请检查卡片 "), pause(500, false), timer_on()}},
        PowerCase{"PowerOnFailsTwice", "on=71 count=2",
                  TickOutcome::PowerOnFailed,
                  {"74", "76", "7C", "76", "7A", "79", "72", "71", "71"},
                  {pause(100, true), timer_off(), plain(" 卡片上电失败,请检查卡片 "), pause(500, false), timer_on()}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IssuingLoop, RefusedChangeShowsTheCountWithoutPause) {
    start({"--card", "sle4442"});
    reader->sim().ok("fault badcheck on=79");
    EXPECT_EQ(tick(), TickOutcome::ChangeRefused);
    EXPECT_EQ(take_events(), (Events{timer_off(), plain(" 修改密码失败,卡片错误计数为: 3"), timer_on()}));
    EXPECT_EQ(tool.state().CardDone, 1);
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "7C", "76", "7A", "79", "7C"}));
}

TEST_F(IssuingLoop, NewPscRefusedAfterThePowerCycle) {
    start({"--card", "sle4442"});
    reader->sim().ok("fault badcheck on=7A skip=1");
    EXPECT_EQ(tick(), TickOutcome::NewPscRefused);
    EXPECT_EQ(take_events(), (Events{pause(100, true), timer_off(), plain(" 校验密码失败,卡片错误计数为: 3"),
                                     pause(500, false), timer_on()}));
    EXPECT_EQ(tool.state().CardDone, 1);
}

TEST_F(IssuingLoop, StartingAgainHandlesTheCardInTheReaderOnceMore) {
    start({"--card", "sle4442"});
    EXPECT_EQ(tick(), TickOutcome::Issued);
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    tool.handlers.Button8Click();
    EXPECT_EQ(tool.state().CardDone, 0);
    EXPECT_EQ(tick(), TickOutcome::Issued);
}

struct LowCounterCase {
    const char* name;
    const char* card;
    TickOutcome outcome;
    const char* box;
};
void PrintTo(const LowCounterCase& c, std::ostream* out) { *out << c.name; }

class IssuingLoopLowCounter : public IssuingLoop, public ::testing::WithParamInterface<LowCounterCase> {};

// A wrong PSC presented to a card with one attempt left would lock it: such
// a card, and a locked one, are reported once and get nothing presented.
TEST_P(IssuingLoopLowCounter, IsReportedWithoutAPresentation) {
    const LowCounterCase& c = GetParam();
    start({"--card", c.card});
    EXPECT_EQ(tick(), c.outcome);
    EXPECT_EQ(take_events(), (Events{timer_off(), plain(c.box), pause(500, false), timer_on()}));
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "7C", "76"}));
    EXPECT_EQ(tool.state().CardDone, 1);
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_TRUE(take_events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cards, IssuingLoopLowCounter,
    ::testing::Values(LowCounterCase{"OneAttemptLeft", "sle4442:attempts=1", TickOutcome::LastAttemptKept,
                                     " 校验密码失败,卡片错误计数为: 1,仅剩最后一次机会,未校验 "},
                      LowCounterCase{"Locked", "sle4442:locked", TickOutcome::CardLocked,
                                     " 校验密码失败,卡片错误计数为: 0"}),
    [](const auto& test) { return std::string(test.param.name); });

// A new card whose counter or first bytes cannot be read gets nothing
// presented; it is tried again on the next tick, and the log says so once.
TEST_F(IssuingLoop, CardThatCannotBeReadIsTriedAgainWithoutAPresentation) {
    start({"--card", "sle4442"});
    for (int i = 0; i < 2; ++i) {
        reader->sim().ok(i == 0 ? "fault badcheck on=7C" : "fault badcheck on=76 skip=1");
        EXPECT_EQ(tick(), TickOutcome::CardUnread);
        EXPECT_EQ(tool.state().CardDone, 0);
    }
    EXPECT_EQ(tool.window.log(), (std::vector<std::string>{"读卡失败，暂不校验密码"}));
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "7C", "74", "76", "7C", "76"}));
    EXPECT_EQ(tick(), TickOutcome::Issued);
}

// Closing and opening the port by hand takes the slot out of sight as lost
// status answers do, even when no tick ran meanwhile: the card issued before
// gets nothing, a card put in meanwhile is issued.
TEST(IssuingLoopAcrossReopen, TheCardInTheSlotIsReadAgain) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "card swapped" : "same card");
        SimReader reader(Link::Usb, {"--card", "sle4442"}, SimReader::Unopened{});
        Tool tool;
        tool.handlers.Btn_comClick();
        ASSERT_EQ(tool.window.caption, "关闭串口");
        tool.handlers.Button8Click();
        ASSERT_EQ(tool.handlers.Timer1Timer(), TickOutcome::Issued);

        tool.handlers.Btn_comClick();
        if (swapped) reader.sim().ok("insert sle4442");
        tool.handlers.Btn_comClick();
        ASSERT_EQ(tool.window.caption, "关闭串口");
        reader.commands();
        EXPECT_EQ(tool.handlers.Timer1Timer(), swapped ? TickOutcome::Issued : TickOutcome::SameCard);
        const Commands identity{"74", "76", "7C", "7C", "76"};
        const Commands issue{"74", "76", "7C", "7C", "76", "7A", "79", "72", "71", "7A"};
        EXPECT_EQ(reader.commands(), swapped ? issue : identity);
        EXPECT_EQ(ErrorCounterText(0), "3");
        EXPECT_EQ(tool.handlers.Timer1Timer(), TickOutcome::AlreadyDone);
    }
}

struct UnplugCase {
    const char* name;
    std::vector<std::string> faults;  // queued before the tick that looks again
    std::vector<TickOutcome> outcomes;
    Commands commands;  // of all those ticks
    std::vector<std::string> log;
};
void PrintTo(const UnplugCase& c, std::ostream* out) { *out << c.name; }

class IssuingLoopAfterUnplug : public IssuingLoop, public ::testing::WithParamInterface<UnplugCase> {};

// An unplugged reader powers the card down, so the card issued before reads
// like a fresh one with its PSC hidden. The new PSC tells: the issued card
// accepts it, costing nothing; when its answer is lost, the card is asked.
TEST_P(IssuingLoopAfterUnplug, TheIssuedCardIsToldByTheNewPsc) {
    const UnplugCase& c = GetParam();
    start({"--card", "sle4442"});
    tool.window.new_psc = "12ab56";
    ASSERT_EQ(tick(), TickOutcome::Issued);
    reader->sim().ok("fault disconnect");
    EXPECT_EQ(tick(), TickOutcome::NoCard);
    ASSERT_EQ(reader->reopen(), 0);
    take_events();

    for (const auto& fault : c.faults) reader->sim().ok(fault);
    std::vector<TickOutcome> outcomes;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) outcomes.push_back(tick());
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(reader->commands(), c.commands);
    EXPECT_EQ(tool.window.log(), c.log);
    EXPECT_EQ(ErrorCounterText(0), "3");
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
}

INSTANTIATE_TEST_SUITE_P(
    Probe, IssuingLoopAfterUnplug,
    ::testing::Values(
        UnplugCase{"Accepted", {}, {TickOutcome::SameCard}, {"74", "76", "7C", "7C", "76", "7A"}, {}},
        UnplugCase{"AcceptedAnswerLost",
                   {"fault badcheck on=7A"},
                   {TickOutcome::SameCard},
                   {"74", "76", "7C", "7C", "76", "7A", "7C", "7C"},
                   {}},
        // Accepted, but neither the answer nor the card's PSC could be read:
        // nothing more until the card reads back its PSC.
        UnplugCase{"AcceptedNothingReadBack",
                   {"fault badcheck on=7A", "fault badcheck on=7C"},
                   {TickOutcome::CardUnconfirmed, TickOutcome::SameCard},
                   {"74", "76", "7C", "7C", "76", "7A", "7C", "74", "76", "7C", "7C", "76"},
                   {"状态读取失败，等待确认卡片"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LoopButtons, StartTakesTheIntervalAndStopEndsWithAMessage) {
    Tool tool;
    tool.state().CardDone = 1;
    tool.window.interval = "250";
    tool.handlers.Button8Click();
    EXPECT_EQ(tool.state().CardDone, 0);
    EXPECT_EQ(tool.window.events, (Events{{Event::Masked, "请再次输入新密码", 0, false},
                                          {Event::Interval, {}, 250, false},
                                          timer_on()}));

    tool.window.events.clear();
    tool.state().CardDone = 1;
    tool.handlers.Button12Click();
    EXPECT_EQ(tool.window.events, (Events{timer_off(), plain("发卡结束")}));
    EXPECT_EQ(tool.state().CardDone, 1);
}

TEST(LoopButtons, IntervalThatIsNotANumberStopsAfterTheCardWasForgotten) {
    for (const char* text : {"7OO", "", "-5", "99999999999"}) {
        Tool tool;
        tool.state().CardDone = 1;
        tool.window.interval = text;
        EXPECT_THROW(tool.handlers.Button8Click(), PlatformError) << text;
        EXPECT_EQ(tool.state().CardDone, 0) << text;
        EXPECT_TRUE(tool.window.only({Event::TimerOn, Event::TimerOff, Event::Interval}).empty())
            << text << ": the timer is not touched";
    }
}

}  // namespace
}  // namespace cardtool::test
