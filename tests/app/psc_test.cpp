// Verifying and changing the PSC by button, and the error count text.
#include <gtest/gtest.h>

#include <optional>

#include "pexan.h"
#include "psc.h"
#include "sim_reader.h"
#include "tool.h"

namespace cardtool::test {
namespace {

using pexan::test::Link;
using pexan::test::SimReader;

using Shown = std::vector<std::string>;
using Requests = std::vector<std::string>;

// The card's PSC is ABCDEF and the box holds abcdef. The verify succeeds, LastStatus becomes 0,
// and the single 7A request ends with the three PSC bytes in upper-case hex.
TEST(VerifyButton, AcceptedPsc) {
    SimReader reader(Link::Usb, {"--card", "sle4442:psc=ABCDEF"});
    Tool tool;
    // Lower-case digits spell the same bytes.
    tool.window.old_psc = "abcdef";
    tool.handlers.Button7Click();
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain: 校验密码成功"}));
    EXPECT_EQ(tool.state().LastStatus, 0);
    EXPECT_EQ(reader.requests(), (Requests{"7A:25000003ABCDEF"}));
}

// No PSC is typed, so the box's default text is sent (FFFFFF, as ChangesTheVerifiedCard shows). It
// does not open a card whose PSC is 123456, so each click is refused and the shown count falls
// from 2 to 1 as the card's counter drops.
TEST(VerifyButton, RefusedPscShowsTheAttemptsLeft) {
    SimReader reader(Link::Usb, {"--card", "sle4442:psc=123456"});
    Tool tool;
    tool.handlers.Button7Click();
    tool.handlers.Button7Click();
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain: 校验密码失败,卡片错误计数为: 2", "Plain: 校验密码失败,卡片错误计数为: 1"}));
    EXPECT_NE(tool.state().LastStatus, 0);
}

// With no SimReader, the refusal text is still shown. The count part is empty because
// ErrorCounterText returns an empty string when no reader is open.
TEST(VerifyButton, RefusedPscWithoutReaderEndsAfterTheColon) {
    Tool tool;
    tool.handlers.Button7Click();
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain: 校验密码失败,卡片错误计数为: "}));
}

// Texts that must not reach the card: the length is counted in bytes of the
// system's encoding (UTF-8 here), so two Chinese characters are six bytes.
struct BadPsc {
    const char* name;
    const char* text;
    const char* shown;
    int16_t last_status;  // -18 when asc_hex saw it, else untouched
};
// Lets gtest print a failing parameter by its name.
void PrintTo(const BadPsc& c, std::ostream* out) { *out << c.name; }

class VerifyButtonRefuses : public ::testing::TestWithParam<BadPsc> {};

// LastStatus 55 and PscBytes {1, 2, 3} are markers. A length refusal comes before asc_hex and
// leaves both as they were, while a hex refusal sets LastStatus to -18. In neither case does a
// request reach the reader.
TEST_P(VerifyButtonRefuses, WithoutSendingAnything) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.state().LastStatus = 55;
    tool.state().PscBytes = {1, 2, 3};
    tool.window.old_psc = GetParam().text;
    tool.handlers.Button7Click();
    EXPECT_EQ(tool.window.shown(), (Shown{GetParam().shown}));
    EXPECT_EQ(tool.state().LastStatus, GetParam().last_status);
    EXPECT_TRUE(reader.requests().empty());
    // PscBytes are checked only for the cases stopped by length, since those never reach the
    // conversion.
    if (GetParam().last_status == 55) {
        EXPECT_EQ(tool.state().PscBytes, (std::array<uint8_t, 3>{1, 2, 3}));
    }
}

// The eight-byte text fails on length. The six-byte Chinese text and "FFFFF " pass the length
// check and fail only as hex, which is why just those cases carry -18.
INSTANTIATE_TEST_SUITE_P(
    Texts, VerifyButtonRefuses,
    ::testing::Values(BadPsc{"FiveCharacters", "FFFFF", "Information: 密码位数不是6位 ", 55},
                      BadPsc{"SevenCharacters", "FFFFFFF", "Information: 密码位数不是6位 ", 55},
                      BadPsc{"Empty", "", "Information: 密码位数不是6位 ", 55},
                      BadPsc{"TwoChineseAndTwoDigitsAreEightBytes", "中文12", "Information: 密码位数不是6位 ", 55},
                      BadPsc{"TwoChineseCharactersAreSixBytesButNotHex", "中文", "Information: 密码不是十六进制数字 ", -18},
                      BadPsc{"LetterOutsideHex", "12G456", "Information: 密码不是十六进制数字 ", -18},
                      BadPsc{"TrailingBlank", "FFFFF ", "Information: 密码不是十六进制数字 ", -18}),
    [](const auto& test) { return std::string(test.param.name); });

// Verifying with the default box text sends FFFFFF. The change then asks for the new PSC again,
// asks for confirmation, and sends a 79 request carrying A1B2C3, the upper-case spelling of the
// typed a1b2c3.
TEST(ChangeButton, ChangesTheVerifiedCard) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.window.new_psc = "a1b2c3";
    tool.handlers.Button7Click();
    tool.handlers.Button10Click();
    EXPECT_EQ(tool.window.shown(), (Shown{"Plain: 校验密码成功", "Masked:请再次输入新密码",
                                          "Confirm: 是否校验了密码并确定要修改密码 ", "Plain:修改密码成功"}));
    EXPECT_EQ(reader.requests(), (Requests{"7A:25000003FFFFFF", "79:25000003A1B2C3"}));
    // After a power cycle only the new PSC opens the card.
    ASSERT_EQ(power_off(0), 0);
    ASSERT_EQ(power_on(0), 0);
    // A non-const string, so data() yields a char pointer.
    std::string psc = "A1B2C3";
    EXPECT_EQ(comp_key_hex(0, 3, psc.data()), 0);
}

// Without a prior verify the card refuses the change. The re-entry prompt and the confirmation
// still appear, then the failure text, and LastStatus is left non-zero.
TEST(ChangeButton, UnverifiedCardRefusesTheChange) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.handlers.Button10Click();
    EXPECT_EQ(tool.window.shown(),
              (Shown{"Masked:请再次输入新密码", "Confirm: 是否校验了密码并确定要修改密码 ", "Plain:修改密码失败"}));
    EXPECT_NE(tool.state().LastStatus, 0);
}

// answer_yes false declines the confirmation, so the handler stops there without sending any
// request.
TEST(ChangeButton, AnsweringNoSendsNothing) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.window.answer_yes = false;
    tool.handlers.Button10Click();
    EXPECT_EQ(tool.window.shown(), (Shown{"Masked:请再次输入新密码", "Confirm: 是否校验了密码并确定要修改密码 "}));
    EXPECT_TRUE(reader.requests().empty());
}

// The length check comes first, so neither five nor seven characters gets the re-entry prompt or
// the confirmation. One reader serves both Tools, so the final check covers both clicks.
TEST(ChangeButton, WrongLengthIsRefusedBeforeAnyQuestion) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    for (const char* text : {"12345", "1234567"}) {
        Tool tool;
        tool.window.new_psc = text;
        tool.handlers.Button10Click();
        EXPECT_EQ(tool.window.shown(), (Shown{"Information: 新密码位数不是6位 "})) << text;
    }
    EXPECT_TRUE(reader.requests().empty());
}

// Unlike the length check, the hex check runs only after re-entry and confirmation. It sets the
// same -18 as the verify button's hex refusal and sends nothing.
TEST(ChangeButton, TextThatIsNotHexIsRefusedAfterTheQuestion) {
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    Tool tool;
    tool.window.new_psc = "12345Z";
    tool.handlers.Button10Click();
    EXPECT_EQ(tool.window.shown(), (Shown{"Masked:请再次输入新密码", "Confirm: 是否校验了密码并确定要修改密码 ",
                                          "Information: 新密码不是十六进制数字 "}));
    EXPECT_EQ(tool.state().LastStatus, -18);
    EXPECT_TRUE(reader.requests().empty());
}

struct TypedAgain {
    const char* name;
    const char* text;  // nullptr: the masked box is cancelled
    // True when both the change and the loop start carry on for this re-entered text.
    bool goes_on;
};
void PrintTo(const TypedAgain& c, std::ostream* out) { *out << c.name; }

class NewPscTypedAgain : public ::testing::TestWithParam<TypedAgain> {};

// The new PSC box is masked; both the change button and the loop's start
// ask for it once more, and go on only when the two spell the same PSC.
TEST_P(NewPscTypedAgain, DecidesWhetherTheChangeAndTheLoopGoOn) {
    const TypedAgain& c = GetParam();
    SimReader reader(Link::Usb, {"--card", "sle4442"});
    // A mismatch adds an information text after the prompt, while a cancelled box shows only the
    // prompt.
    const Shown refused = c.text ? Shown{"Masked:请再次输入新密码", "Information: 两次输入的新密码不一致 "}
                                 : Shown{"Masked:请再次输入新密码"};

    Tool change;
    change.window.new_psc = "12ab56";
    change.window.typed_again = c.text ? std::optional<std::string>(c.text) : std::nullopt;
    change.window.cancel_masked = c.text == nullptr;
    change.handlers.Button10Click();
    if (c.goes_on) {
        EXPECT_EQ(change.window.shown().at(1), "Confirm: 是否校验了密码并确定要修改密码 ");
        // Only 79 is sent, because no verify request comes before the change in this test.
        EXPECT_EQ(reader.commands(), (std::vector<std::string>{"79"}));
    } else {
        EXPECT_EQ(change.window.shown(), refused);
        EXPECT_TRUE(reader.requests().empty());
    }

    // The same typed text and re-entry setup drive Button8Click, which starts the loop.
    Tool loop;
    loop.window.new_psc = "12ab56";
    loop.window.typed_again = change.window.typed_again;
    loop.window.cancel_masked = change.window.cancel_masked;
    // CardDone 1 is a marker. Starting the loop resets it to 0 and enables the timer only when the
    // re-entry matches; otherwise both stay as they were and the same refusal texts appear.
    loop.state().CardDone = 1;
    loop.handlers.Button8Click();
    EXPECT_EQ(loop.window.timer.enabled(), c.goes_on);
    EXPECT_EQ(loop.state().CardDone, c.goes_on ? 0 : 1);
    if (!c.goes_on) {
        EXPECT_EQ(loop.window.shown(), refused);
    }
}

// SameInOtherCase goes on, so the two entries are compared without regard to letter case. A
// one-digit difference, a shorter text or a cancelled box each stop both buttons.
INSTANTIATE_TEST_SUITE_P(Texts, NewPscTypedAgain,
                         ::testing::Values(TypedAgain{"Same", "12ab56", true},
                                           TypedAgain{"SameInOtherCase", "12AB56", true},
                                           TypedAgain{"OneDigitOff", "12ab57", false},
                                           TypedAgain{"Shorter", "12ab5", false},
                                           TypedAgain{"Cancelled", nullptr, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// convert_psc turns six hex digits into three bytes, so 0a1b2c becomes 0x0A 0x1B 0x2C. The test
// confirms the text passed in is not upper-cased or otherwise changed.
TEST(PscConversion, LeavesTheCallersTextAsTyped) {
    ProgramState state;
    const std::string typed = "0a1b2c";
    ASSERT_TRUE(convert_psc(state, typed));
    EXPECT_EQ(typed, "0a1b2c");
    EXPECT_EQ(state.PscBytes, (std::array<uint8_t, 3>{0x0A, 0x1B, 0x2C}));
}

// ErrorCounterText(0) gives the card's attempts left as decimal text: 3 for a fresh card, 1 and 0
// for the configured ones, and an empty string once no reader is open.
TEST(ErrorCounterText, AttemptsLeftOrEmpty) {
    for (const auto& [card, text] : {std::pair{"sle4442", "3"}, std::pair{"sle4442:attempts=1", "1"},
                                     std::pair{"sle4442:locked", "0"}}) {
        SimReader reader(Link::Usb, {"--card", card});
        EXPECT_EQ(ErrorCounterText(0), text) << card;
        // close_reader drops the connection, so each simulated card is reached afresh and the
        // final call finds no reader.
        close_reader();
    }
    EXPECT_EQ(ErrorCounterText(0), "") << "no reader";
}

}  // namespace
}  // namespace cardtool::test
