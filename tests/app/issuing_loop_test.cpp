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

using Commands = std::vector<std::string>;
using Events = std::vector<Event>;

// Events as a tick records them; `on` is the timer's state at that moment.
Event timer_off() { return {Event::TimerOff, {}, 0, false}; }
Event timer_on() { return {Event::TimerOn, {}, 0, true}; }
Event pause(int32_t ms, bool on) { return {Event::Pause, {}, ms, on}; }
Event log(const std::string& text, bool on) { return {Event::Log, text, 0, on}; }
Event plain(const std::string& text) { return {Event::Plain, text, 0, false}; }
Event info(const std::string& text) { return {Event::Information, text, 0, false}; }

// A successful tick's requests.
const Commands kIssue{"74", "76", "7A", "79", "72", "71", "7A"};

class IssuingLoop : public ::testing::Test {
protected:
    // Starts the reader with the given card arguments, opens it and starts
    // the loop as the operator does.
    void start(const std::vector<std::string>& sim_args) {
        reader = std::make_unique<SimReader>(sim_args);
        ASSERT_TRUE(reader->open());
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
// its one attempt per insertion.
TEST_F(IssuingLoop, LostStatusAnswerDoesNotMakeTheCardNew) {
    start({"--card", "sle4442:psc=123456"});
    EXPECT_EQ(tick(), TickOutcome::OldPscRefused);
    take_events();
    reader->sim().ok("fault badcheck");
    EXPECT_EQ(tick(), TickOutcome::NoCard);
    EXPECT_EQ(take_events(), (Events{log("请插入卡片", true), pause(1000, true)}));
    EXPECT_EQ(tool.state().CardDone, 1);
    EXPECT_EQ(tick(), TickOutcome::AlreadyDone);
    EXPECT_EQ(ErrorCounterText(0), "2");
}

TEST_F(IssuingLoop, IssuesANewCardOnceAndLeavesItAloneUntilTakenOut) {
    start({"--card", "sle4442"});
    tool.window.new_psc = "12ab56";
    EXPECT_EQ(tick(), TickOutcome::Issued);
    EXPECT_EQ(take_events(), (Events{pause(100, true), timer_off(), pause(500, false), log("修改密码成功", false), timer_on()}));
    EXPECT_EQ(tool.state().CardDone, 1);
    EXPECT_EQ(reader->requests(), (Commands{"74:", "76:250000000008", "7A:25000003FFFFFF", "79:2500000312AB56", "72:",
                                            "71:", "7A:2500000312AB56"}));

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
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "7A", "7C", "74", "74", "74", "74", "74"}));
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
        TextCase{"NewNotHex", "FFFFFF", "中文", TickOutcome::NewPscNotHex, " 新密码不是十六进制数字 ", {"74", "76", "7A"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IssuingLoop, RewriteSkipsTheCardTest) {
    start({"--card", "sle4442"});
    tool.window.rewrite = true;
    EXPECT_EQ(tick(), TickOutcome::Issued);
    EXPECT_EQ(reader->commands(), (Commands{"74", "7A", "79", "72", "71", "7A"}));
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
        PowerCase{"PowerOffSecondTry", "skip=4 count=1", TickOutcome::Issued, {"74", "76", "7A", "79", "72", "72", "71", "7A"}, kIssuedEvents},
        PowerCase{"PowerOnSecondTry", "skip=5 count=1", TickOutcome::Issued, {"74", "76", "7A", "79", "72", "71", "71", "7A"}, kIssuedEvents},
        PowerCase{"PowerOffFailsTwice", "skip=4 count=2",
                  TickOutcome::PowerOffFailed,
                  {"74", "76", "7A", "79", "72", "72"},
                  {timer_off(), plain(" 卡片下电失败,请检查卡片 "), pause(500, false), timer_on()}},
        PowerCase{"PowerOnFailsTwice", "skip=5 count=2",
                  TickOutcome::PowerOnFailed,
                  {"74", "76", "7A", "79", "72", "71", "71"},
                  {pause(100, true), timer_off(), plain(" 卡片上电失败,请检查卡片 "), pause(500, false), timer_on()}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IssuingLoop, RefusedChangeShowsTheCountWithoutPause) {
    start({"--card", "sle4442"});
    reader->sim().ok("fault badcheck skip=3");
    EXPECT_EQ(tick(), TickOutcome::ChangeRefused);
    EXPECT_EQ(take_events(), (Events{timer_off(), plain(" 修改密码失败,卡片错误计数为: 3"), timer_on()}));
    EXPECT_EQ(tool.state().CardDone, 1);
    EXPECT_EQ(reader->commands(), (Commands{"74", "76", "7A", "79", "7C"}));
}

TEST_F(IssuingLoop, NewPscRefusedAfterThePowerCycle) {
    start({"--card", "sle4442"});
    reader->sim().ok("fault badcheck skip=6");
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

TEST(LoopButtons, StartTakesTheIntervalAndStopEndsWithAMessage) {
    Tool tool;
    tool.state().CardDone = 1;
    tool.window.interval = "250";
    tool.handlers.Button8Click();
    EXPECT_EQ(tool.state().CardDone, 0);
    EXPECT_EQ(tool.window.events, (Events{{Event::Interval, {}, 250, false}, timer_on()}));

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
        EXPECT_TRUE(tool.window.events.empty()) << text << ": the timer is not touched";
    }
}

}  // namespace
}  // namespace cardtool::test
