// The Qt window offscreen: its controls, the wiring of every button to its
// handler, F4, the message boxes, and the issuing loop driven by the timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "box_closer.h"
#include "form1.h"
#include "pexan.h"
#include "settings.h"
#include "sim_reader.h"
#include "texts.h"
#include "translation.h"
#include "vcl_timer.h"

namespace cardtool::test {
namespace {

using pexan::test::Link;
using pexan::test::SimReader;

// One row of the expected layout: object name, class, the parent's object name, position and size
// relative to that parent, the shown text, and the hidden and enabled state.
struct Control {
    const char* name;
    const char* kind;    // Qt class
    const char* parent;
    QRect geometry;      // width and height -1: not checked (labels size to their text)
    const char* text;    // caption, title or text; nullptr: not checked
    bool shown;
    bool enabled;
};

// Hidden controls still exist and are checked for place and state. A text of "" requires an empty
// text, while nullptr skips the check.
const Control kControls[] = {
    {"Panel3", "QFrame", "Form1", {546, 0, 170, 547}, nullptr, true, true},
    {"GroupBox3", "QGroupBox", "Panel3", {2, 2, 166, 543}, "通讯设置", true, true},
    {"Btn_com", "QToolButton", "GroupBox3", {5, 21, 73, 28}, "打开串口", true, true},
    {"Cmb_com", "QComboBox", "GroupBox3", {86, 21, 75, -1}, "USB", true, true},
    {"Cmb_baud", "QComboBox", "GroupBox3", {86, 56, 75, -1}, "9600", true, true},
    {"Btn_readaddr", "QToolButton", "GroupBox3", {6, 90, 72, 28}, "读取地址", false, true},
    {"Cmb_addr", "QComboBox", "GroupBox3", {87, 92, 75, -1}, "", false, true},
    {"Btn_setaddr", "QToolButton", "GroupBox3", {9, 129, 69, 25}, "修改地址", false, false},
    {"Btn_beep", "QToolButton", "GroupBox3", {9, 163, 70, 25}, "设备蜂鸣", false, false},
    {"CheckBox1", "QCheckBox", "GroupBox3", {5, 202, 89, 17}, "卡片重写", false, true},
    {"Label13", "QLabel", "GroupBox3", {80, 121, -1, -1}, "", true, true},
    {"Label23", "QLabel", "GroupBox3", {80, 140, -1, -1}, "", true, true},
    {"Label12", "QLabel", "GroupBox3", {12, 235, -1, -1}, "设备版本：", true, true},
    {"Label14", "QLabel", "GroupBox3", {12, 254, -1, -1}, "设备序列号：", true, true},
    {"Image2", "QLabel", "GroupBox3", {0, 304, 169, 137}, nullptr, true, true},
    {"Image1", "QLabel", "GroupBox3", {0, 478, 166, 65}, nullptr, true, true},
    {"Panel2", "QFrame", "Form1", {0, 0, 546, 547}, nullptr, true, true},
    {"Panel1", "QFrame", "Panel2", {1, 1, 544, 87}, nullptr, true, true},
    {"GroupBox1", "QGroupBox", "Panel1", {1, 1, 288, 85}, "操作", true, true},
    {"GroupBox2", "QGroupBox", "Panel1", {289, 1, 254, 85}, "密码设置", true, true},
    {"Button1", "QPushButton", "GroupBox1", {5, 18, 75, 25}, "显示数据", false, true},
    {"Button2", "QPushButton", "GroupBox1", {5, 50, 75, 25}, "读卡", false, true},
    {"Button8", "QPushButton", "GroupBox1", {87, 18, 80, 25}, "自动发卡", true, true},
    {"Button12", "QPushButton", "GroupBox1", {87, 50, 80, 25}, "发卡结束", true, true},
    {"Label5", "QLabel", "GroupBox1", {174, 22, -1, -1}, "定时:", true, true},
    {"Edit5", "QLineEdit", "GroupBox1", {213, 19, 40, 24}, "700", true, true},
    {"Label4", "QLabel", "GroupBox1", {256, 24, -1, -1}, "毫秒", true, true},
    {"Button7", "QPushButton", "GroupBox2", {4, 23, 83, 25}, "核对密码", true, true},
    {"Label1", "QLabel", "GroupBox2", {89, 24, -1, -1}, "原密码", true, true},
    {"Edt_pwd", "QLineEdit", "GroupBox2", {163, 17, 71, 24}, nullptr, true, true},
    {"Button10", "QPushButton", "GroupBox2", {4, 52, 83, 25}, "修改密码", true, true},
    {"Label2", "QLabel", "GroupBox2", {93, 56, -1, -1}, "新密码", true, true},
    {"modify_pwd", "QLineEdit", "GroupBox2", {162, 45, 73, 24}, nullptr, true, true},
    {"Button3", "QPushButton", "Panel1", {519, 122, 75, 25}, "写卡", false, true},
    {"Button9", "QPushButton", "Panel1", {624, 123, 75, 25}, "检测卡片", false, true},
    {"Button4", "QPushButton", "Panel1", {429, 125, 75, 25}, "保存文件", false, true},
    {"Memo1", "QPlainTextEdit", "Panel2", {1, 88, 544, 458}, "", true, true},
    {"ListView1", "QTreeWidget", "Form1", {0, 168, 856, 221}, nullptr, false, true},
    {"Label3", "QLabel", "Form1", {16, 392, -1, -1}, "发卡信息：", true, true},
};

// Push buttons, tool buttons and check boxes all match QAbstractButton. A widget of any other
// unlisted kind yields an empty string.
QString textOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText();
    return {};
}

class Form : public ::testing::Test {
protected:
    // Each test gets a fresh form with FFFFFF as the transport code and an empty temporary folder
    // as its program folder, so card-number and saved files stay there. folder is declared before
    // form, so it is built first and destroyed last, and path() is valid inside the form's whole
    // lifetime.
    Form() : form(QStringLiteral("FFFFFF"), folder.path()) {}

    template <typename T = QWidget>
    T* child(const char* name) {
        auto* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // QAbstractButton::click emits its signals at once, so the handler and any box it shows have
    // finished when this returns.
    void click(const char* name) { child<QAbstractButton>(name)->click(); }
    QString memo() { return child<QPlainTextEdit>("Memo1")->toPlainText(); }

    QTemporaryDir folder;
    TForm1 form;
};

TEST_F(Form, EveryControlHasItsNameKindPlaceAndState) {
    // The form is shown and exposed first, so positions and sizes are read after the window has
    // been laid out.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        QWidget* w = child(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.kind);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(w->pos(), c.geometry.topLeft());
        if (c.geometry.width() >= 0) {
            EXPECT_EQ(w->width(), c.geometry.width());
        }
        if (c.geometry.height() >= 0) {
            EXPECT_EQ(w->height(), c.geometry.height());
        }
        if (c.text != nullptr) {
            EXPECT_EQ(textOf(w), QString::fromUtf8(c.text));
        }
        // isHidden reports an explicit hide of the widget itself. isVisible would also depend on
        // every ancestor being shown.
        EXPECT_EQ(!w->isHidden(), c.shown);
        EXPECT_EQ(w->isEnabled(), c.enabled);
    }
    // Speed buttons never take the keyboard focus.
    for (const char* name : {"Btn_com", "Btn_readaddr", "Btn_setaddr", "Btn_beep"})
        EXPECT_EQ(child(name)->focusPolicy(), Qt::NoFocus) << name;
}

TEST_F(Form, WindowTitleSizeAndLists) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("4442密码更改程序"));
    EXPECT_EQ(form.size(), QSize(716, 547));
    // Equal minimum and maximum sizes pin the window at 716 by 547. With the minimise and maximise
    // hints cleared, the close button remains in the title bar.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);

    auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    EXPECT_EQ(items(child<QComboBox>("Cmb_com")),
              QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "USB"}));
    EXPECT_EQ(items(child<QComboBox>("Cmb_baud")), QStringList({"9600", "14400", "19200", "38400", "57600", "115200"}));
    for (auto* box : {child<QComboBox>("Cmb_com"), child<QComboBox>("Cmb_baud")}) EXPECT_FALSE(box->isEditable());
    auto* addr = child<QComboBox>("Cmb_addr");
    // 256 entries, zero-padded to three digits: 0 gives "000", 7 gives "007" and 255 gives "255".
    // Nothing is selected until an address is read.
    ASSERT_EQ(addr->count(), 256);
    EXPECT_EQ(addr->itemText(0), "000");
    EXPECT_EQ(addr->itemText(7), "007");
    EXPECT_EQ(addr->itemText(255), "255");
    EXPECT_EQ(addr->currentIndex(), -1);

    auto* list = child<QTreeWidget>("ListView1");
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("序号"));
    EXPECT_EQ(list->headerItem()->text(1), QString::fromUtf8("卡号"));
    EXPECT_EQ(list->headerItem()->text(2), QString::fromUtf8("发卡状态"));
    EXPECT_EQ(list->columnWidth(0), 100);
    EXPECT_EQ(list->columnWidth(1), 120);
    EXPECT_EQ(list->columnWidth(2), 80);

    auto* memo = child<QPlainTextEdit>("Memo1");
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(memo->isReadOnly());
    // QFont::pixelSize returns -1 for a font sized in points, so these checks also require sizes
    // set in pixels.
    EXPECT_EQ(memo->font().pixelSize(), 13);
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(child("Btn_com")->font().pixelSize(), 14);
    EXPECT_TRUE(child("Label1")->font().bold());
    EXPECT_EQ(child("Label1")->font().pixelSize(), 16);

    // The timer exists from construction but stays stopped until the start button is clicked.
    EXPECT_FALSE(form.timer1().isActive());
    EXPECT_EQ(form.timer1().objectName(), "Timer1");
}

TEST_F(Form, PscBoxesAreMaskedWithTheTransportCodeAndRevealedWhileHeld) {
    // Each PSC edit box is paired with its reveal button, which shows plain text only while the
    // mouse button is held down.
    for (const auto& [edit, reveal] : {std::pair{"Edt_pwd", "Reveal_pwd"}, std::pair{"modify_pwd", "Reveal_modify_pwd"}}) {
        auto* box = child<QLineEdit>(edit);
        EXPECT_EQ(box->text(), "FFFFFF");
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        auto* eye = child<QToolButton>(reveal);
        QTest::mousePress(eye, Qt::LeftButton);
        EXPECT_EQ(box->echoMode(), QLineEdit::Normal) << edit;
        QTest::mouseRelease(eye, Qt::LeftButton);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password) << edit;
    }
}

// Precedence is checked by adding one layer at a time. With no file the default holds, a
// user-scope value overrides it, and a file beside the program overrides both.
TEST(Settings, TransportCodeFromBesideTheProgramElseTheUserFolderElseFFFFFF) {
    QTemporaryDir program, user;
    // Sends user-scope ini files into a temporary folder, so the test never reads or writes the
    // account's real settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, user.path());
    EXPECT_EQ(settings::transportCode(program.path()), "FFFFFF");

    // The temporary QSettings is destroyed at the end of the statement, and its destructor writes
    // the value to disk before the next read.
    QSettings(user.filePath("Pexan/Cardtool.ini"), QSettings::IniFormat).setValue("psc/transport_code", "A1B2C3");
    EXPECT_EQ(settings::transportCode(program.path()), "A1B2C3");

    QSettings(program.filePath("Cardtool.ini"), QSettings::IniFormat).setValue("psc/transport_code", "123456");
    EXPECT_EQ(settings::transportCode(program.path()), "123456");
}

TEST(Settings, LanguageIsChineseUnlessTheFileSaysOtherwise) {
    QTemporaryDir program, user;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, user.path());
    EXPECT_EQ(settings::language(program.path()), "zh");
    // Only the file beside the program is written here. Without it, the answer is zh.
    QSettings(program.filePath("Cardtool.ini"), QSettings::IniFormat).setValue("ui/language", "en");
    EXPECT_EQ(settings::language(program.path()), "en");
}

TEST_F(Form, VisibleButtonsReachTheirHandlers) {
    // No reader: the library's calls fail, which each handler reports.
    pexan::test::ScopedEnv no_reader("CH375_SIM", "/nonexistent/reader.sock");
    // Every box the handlers show is dismissed and appended to boxes.seen in order, so the sizes
    // checked below are running totals across clicks.
    BoxCloser boxes(&form.timer1());

    click("Btn_com");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8("打开串口失败"));
    // The port box has its own title and no icon, unlike the PSC boxes further down.
    EXPECT_EQ(boxes.seen[0].title, QString::fromUtf8("IC卡发卡演示程序"));
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::NoIcon);
    EXPECT_FALSE(boxes.seen[0].owned) << "centred on the screen";

    // Five characters give the length box, an Information box owned by the form.
    child<QLineEdit>("Edt_pwd")->setText("12345");
    click("Button7");
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].text, QString::fromUtf8(" 密码位数不是6位 "));
    EXPECT_EQ(boxes.seen[1].title, "IC Card Tool");
    EXPECT_EQ(boxes.seen[1].icon, QMessageBox::Information);
    EXPECT_TRUE(boxes.seen[1].owned);

    // The re-entry differs from the new PSC box only in case, yet the next box is the confirmation
    // and not a mismatch report, so the comparison ignores case.
    boxes.type_into_masked("ffffff");
    click("Button10");  // the new PSC again, then Enter answers No, the default
    ASSERT_EQ(boxes.seen.size(), 4u);
    EXPECT_EQ(boxes.seen[2].name, "MaskedBox");
    EXPECT_EQ(boxes.seen[3].text, QString::fromUtf8(" 是否校验了密码并确定要修改密码 "));
    EXPECT_EQ(boxes.seen[3].title, "IC Card Tool");
    EXPECT_EQ(boxes.seen[3].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.seen[3].default_button, QMessageBox::No);

    // The same re-entry also answers the start button's masked box, so the loop starts with the
    // 700 ms preset from Edit5.
    click("Button8");
    EXPECT_TRUE(form.timer1().isActive());
    EXPECT_EQ(form.timer1().interval(), 700);
    // The stop handler switches the timer off before showing its box, so no tick can run inside
    // that box's event loop.
    click("Button12");
    EXPECT_FALSE(form.timer1().isActive());
    ASSERT_EQ(boxes.seen.size(), 6u);
    EXPECT_EQ(boxes.seen[4].name, "MaskedBox");
    EXPECT_EQ(boxes.seen[5].text, QString::fromUtf8("发卡结束"));
}

TEST_F(Form, HiddenButtonsAreWiredToo) {
    pexan::test::ScopedEnv no_reader("CH375_SIM", "/nonexistent/reader.sock");
    BoxCloser boxes(&form.timer1());
    // Without a reader, the card test and the write each report failure. The data button then
    // finds no card-number file in the empty program folder and shows a Critical box naming that
    // file.
    click("Button9");
    click("Button3");
    click("Button1");  // no card-number file in the program folder
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8("没有检测到卡片"));
    EXPECT_EQ(boxes.seen[1].text, QString::fromUtf8("写入卡片数据失败"));
    EXPECT_EQ(boxes.seen[2].name, "ErrorBox");
    EXPECT_EQ(boxes.seen[2].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.seen[2].text.contains(QString::fromUtf8("Orvia卡制卡数据16位.txt")));

    // Reading the address selects the first entry even with no reader present.
    click("Btn_readaddr");
    EXPECT_EQ(child<QComboBox>("Cmb_addr")->currentText(), "000");

    QFile file(QDir(folder.path()).filePath(QString::fromUtf8("Orvia卡制卡数据16位.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two leading spaces, one trailing space and CRLF. The row drops the leading spaces and the
    // line end but keeps the trailing space, and the saved line has CRLF added back.
    file.write("  2000123456789010 \r\n");
    file.close();
    click("Button1");
    // The save button writes the numbers still in the not-issued state to their own file in the
    // program folder.
    click("Button4");
    auto* list = child<QTreeWidget>("ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // Rows are numbered from 1 with five zero-padded digits.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "00001");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "2000123456789010 ");
    EXPECT_EQ(list->topLevelItem(0)->text(2), QString::fromUtf8("未发卡"));
    QFile saved(QDir(folder.path()).filePath(QString::fromUtf8("未发卡.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("2000123456789010 \r\n"));
}

// The new PSC box is masked: starting the loop asks for the new PSC once
// more in a masked box of its own, and does not start when the two differ.
TEST_F(Form, StartAsksForTheNewPscAgainMasked) {
    BoxCloser boxes(&form.timer1());
    // The re-entry differs from the preset FFFFFF in its last digit, so the start is refused with
    // the mismatch box and the timer stays off.
    boxes.type_into_masked("FFFFFE");
    click("Button8");
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].name, "MaskedBox");
    EXPECT_EQ(boxes.seen[0].title, "IC Card Tool");
    EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8("请再次输入新密码"));
    EXPECT_EQ(boxes.seen[0].echo, QLineEdit::Password);
    EXPECT_TRUE(boxes.seen[0].owned);
    EXPECT_EQ(boxes.seen[1].name, "InformationBox");
    EXPECT_EQ(boxes.seen[1].text, QString::fromUtf8(" 两次输入的新密码不一致 "));
    EXPECT_FALSE(form.timer1().isActive());

    boxes.type_into_masked("FFFFFF");
    click("Button8");
    EXPECT_TRUE(form.timer1().isActive());
    // Stopped directly rather than with Button12, which would show one more box.
    form.timer1().stop();
}

TEST_F(Form, IntervalThatIsNotANumberShowsTheErrorBoxAndLeavesTheTimerOff) {
    BoxCloser boxes(&form.timer1());
    boxes.type_into_masked("FFFFFF");
    // The letters O in "7OO" make the integer parse fail after the masked box has passed. The
    // error box shows the parse message as is, and the timer is never switched on.
    child<QLineEdit>("Edit5")->setText("7OO");
    click("Button8");
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].name, "ErrorBox");
    EXPECT_EQ(boxes.seen[1].text, "'7OO' is not a valid integer value");
    EXPECT_FALSE(form.timer1().isActive());
}

TEST_F(Form, F4ClosesOnlyFromTheWindowItself) {
    form.show();
    // Key clicks go to the focus widget, so the form must be the active window before focus can be
    // placed.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    auto* edit = child<QLineEdit>("Edt_pwd");
    edit->setFocus();
    // F4 is consumed by the focused edit box, and a combo box opens its list on F4, so only F4
    // that reaches the form itself closes it. F3 does nothing.
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_TRUE(form.isVisible()) << "the edit box has the focus";
    auto* list = child<QComboBox>("Cmb_com");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F4);
    EXPECT_TRUE(form.isVisible()) << "the list has the focus";
    list->hidePopup();  // F4 opens a drop-down list

    form.setFocus();
    QTest::keyClick(&form, Qt::Key_F3);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_F4);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(Form, TickBoxesComeWithTheTimerStopped) {
    // With Unopened the reader is not opened by the test itself; the port button must open it and
    // report success first.
    SimReader reader(Link::Usb, {"--card", "sle4442"}, SimReader::Unopened{});
    BoxCloser boxes(&form.timer1());
    click("Btn_com");
    ASSERT_EQ(boxes.seen.size(), 1u);
    ASSERT_EQ(boxes.seen[0].text, QString::fromUtf8("打开串口成功"));
    EXPECT_EQ(child<QToolButton>("Btn_com")->text(), QString::fromUtf8("关闭串口"));

    // The new PSC box and the re-entry hold the same five characters, so the start passes the
    // match check but every tick fails the length check.
    child<QLineEdit>("modify_pwd")->setText("12345");
    child<QLineEdit>("Edit5")->setText("20");
    boxes.type_into_masked("12345");
    click("Button8");
    // The text stays wrong, so every tick asks again.
    ASSERT_TRUE(boxes.wait_for(4));
    EXPECT_EQ(boxes.seen[1].name, "MaskedBox");
    // Boxes 2 and 3 come from two separate ticks, and the timer was recorded as stopped while each
    // one was up.
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(boxes.seen[i].text, QString::fromUtf8(" 新密码位数不是6位 "));
        EXPECT_FALSE(boxes.seen[i].timer_active);
    }
    EXPECT_TRUE(form.timer1().isActive()) << "on again once the box is closed";
    // Ends the loop, so no tick fires while the fixture tears the form down.
    click("Button12");
}

TEST_F(Form, IssuesCardAfterCardFromTheWindow) {
    SimReader reader(Link::Usb, {"--feed-endless", "sle4442"}, SimReader::Unopened{});
    BoxCloser boxes(&form.timer1());
    click("Btn_com");
    // The box holds lower case and the re-entry upper case, and the start accepts them as the same
    // PSC.
    child<QLineEdit>("modify_pwd")->setText("a1b2c3");
    child<QLineEdit>("Edit5")->setText("20");
    boxes.type_into_masked("A1B2C3");
    click("Button8");
    // QTRY_VERIFY would only return from the test on failure, unseen by gtest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo().count(QString::fromUtf8("修改密码成功")) >= 3; }, 20000))
        << memo().toStdString();
    click("Button12");
    EXPECT_EQ(boxes.seen.size(), 3u) << "打开串口成功, the new PSC again and 发卡结束, no failure";
    EXPECT_TRUE(memo().startsWith(QString::fromUtf8("修改密码成功\n请插入卡片\n")));
    EXPECT_EQ(child<QLineEdit>("modify_pwd")->text(), "a1b2c3") << "the box keeps what was typed";
    EXPECT_FALSE(memo().contains("a1b2c3", Qt::CaseInsensitive)) << "the PSC is never logged";
}

// With interval 0 the adapter reports enabled while the QTimer stays inactive. A nonzero interval
// set while enabled starts the QTimer.
TEST(VclTimerOnQTimer, RestartsOnlyForANewIntervalAndZeroHasNoTicks) {
    QTimer qt;
    VclTimer timer(qt);
    timer.set_interval(0);
    timer.set_enabled(true);
    EXPECT_TRUE(timer.enabled());
    EXPECT_FALSE(qt.isActive()) << "interval 0: on, but no ticks";

    timer.set_interval(400);
    EXPECT_TRUE(qt.isActive());
    // After 150 ms about 250 ms remain. Setting the same state and interval again must leave that
    // below 300.
    QTest::qWait(150);
    timer.set_enabled(true);
    timer.set_interval(400);
    EXPECT_LT(qt.remainingTime(), 300) << "neither call started a fresh period";
    // A different interval restarts the period, so the remaining time jumps back near 500, above
    // 400.
    timer.set_interval(500);
    EXPECT_GT(qt.remainingTime(), 400) << "a new interval starts a fresh period";

    timer.set_enabled(false);
    EXPECT_FALSE(qt.isActive());
    EXPECT_EQ(timer.interval(), 500);
}

// English, and back to Chinese.

bool hasChinese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The three ranges are the Unicode blocks CJK Symbols and Punctuation, CJK Unified
        // Ideographs, and Halfwidth and Fullwidth Forms. The last catches the full-width colons
        // some labels end with.
        if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
}

// Every text a control of the window shows: captions, titles, tips, list
// entries and headers.
QStringList windowTexts(const TForm1& form) {
    // Starts with the window title, then adds every descendant widget's text, tooltip and window
    // title, plus combo entries, tree headers and every cell of every row. Empty strings are
    // included and pass the check trivially.
    QStringList out{form.windowTitle()};
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        out << textOf(w) << w->toolTip() << w->windowTitle();
        if (auto* box = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        if (auto* list = qobject_cast<const QTreeWidget*>(w)) {
            for (int col = 0; col < list->columnCount(); ++col) {
                out << list->headerItem()->text(col);
                for (int row = 0; row < list->topLevelItemCount(); ++row) out << list->topLevelItem(row)->text(col);
            }
        }
    }
    return out;
}

void expectNoChinese(const QStringList& texts) {
    for (const QString& t : texts) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
}

class Language : public ::testing::Test {
protected:
    // The language choice outlives any form, so each test here restores Chinese whatever it
    // switched to.
    void TearDown() override { translation::use("zh"); }
    QTemporaryDir folder;
};

TEST_F(Language, EveryOperatorTextHasAnEnglishFormThatLeadsBack) {
    // For each text in the shown-texts list, the English form must hold no Chinese and
    // translation::core must lead back to the exact source. Afterwards zh must give each text back
    // unchanged.
    ASSERT_TRUE(translation::use("en"));
    for (const char* text : text::kShownTexts) {
        SCOPED_TRACE(text);
        const QString english = translation::shown(text);
        EXPECT_FALSE(hasChinese(english)) << english.toStdString();
        EXPECT_EQ(translation::core(english), text);
    }
    // Composed lines are translated piece by piece.
    EXPECT_EQ(translation::shown(std::string(text::kVerifyFailedPrefix) + "1" + text::kLastAttemptKept),
              " PSC verification failed, card error counter: 1, one attempt left, not verified ");
    EXPECT_EQ(translation::shown(std::string(text::kCardNumberRead) + "2000123456789010"),
              "Card data read, card number: 2000123456789010");

    ASSERT_TRUE(translation::use("zh"));
    for (const char* text : text::kShownTexts) EXPECT_EQ(translation::shown(text), QString::fromUtf8(text));
}

TEST_F(Language, UnknownNamesAreRefusedAndChangeNothing) {
    EXPECT_FALSE(translation::use("fr"));
    EXPECT_FALSE(translation::use(""));
    EXPECT_EQ(translation::shown(text::kOpenPort), QString::fromUtf8("打开串口"));
}

TEST_F(Language, EnglishWindowBoxesAndLogCarryNoChineseAndStillWork) {
    ASSERT_TRUE(translation::use("en"));
    // The form is built after switching to English, so its captions are English from the start.
    TForm1 form(QStringLiteral("FFFFFF"), folder.path());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* btnCom = form.findChild<QToolButton*>("Btn_com");
    EXPECT_EQ(btnCom->text(), "Open");
    EXPECT_EQ(form.windowTitle(), "4442 PSC Changer");
    expectNoChinese(windowTexts(form));

    BoxCloser boxes(&form.timer1());
    {
        // Every kind of box, reached without a reader.
        pexan::test::ScopedEnv no_reader("CH375_SIM", "/nonexistent/reader.sock");
        btnCom->click();
        form.findChild<QLineEdit*>("Edt_pwd")->setText("12345");
        form.findChild<QPushButton*>("Button7")->click();
        boxes.type_into_masked("FFFFFF");
        form.findChild<QPushButton*>("Button10")->click();
        form.findChild<QPushButton*>("Button9")->click();
        form.findChild<QPushButton*>("Button3")->click();
        // Six boxes: port failure, PSC length, then the masked re-entry and the confirmation, then
        // card test and write failures.
        ASSERT_EQ(boxes.seen.size(), 6u);
        EXPECT_EQ(boxes.seen[0].text, "Cannot open the port");
        EXPECT_EQ(boxes.seen[1].text, " The PSC is not 6 digits long ");
    }

    // The translated caption still opens and closes the connection.
    SimReader reader(Link::Usb, {"--feed-endless", "sle4442"}, SimReader::Unopened{});
    btnCom->click();
    EXPECT_EQ(btnCom->text(), "Close");
    auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
    form.findChild<QLineEdit*>("Edt_pwd")->setText("FFFFFF");
    form.findChild<QLineEdit*>("Edit5")->setText("20");
    boxes.type_into_masked("FFFFFF");
    form.findChild<QPushButton*>("Button8")->click();
    const bool issued = QTest::qWaitFor([&] { return memo->toPlainText().count("PSC changed") >= 2; }, 20000);
    ASSERT_TRUE(issued) << memo->toPlainText().toStdString();
    form.findChild<QPushButton*>("Button12")->click();
    EXPECT_TRUE(memo->toPlainText().startsWith("PSC changed\nInsert a card\n")) << memo->toPlainText().toStdString();
    btnCom->click();
    EXPECT_EQ(btnCom->text(), "Open");
    // Closing the port shows a box, and it is the last one recorded.
    EXPECT_EQ(boxes.seen.back().text, "Port closed");

    // The card list shows English states and saves the files as before.
    QFile numbers(QDir(folder.path()).filePath(QString::fromUtf8(text::kCardNumberFile)));
    ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
    numbers.write("2000123456789010\r\n");
    numbers.close();
    form.findChild<QPushButton*>("Button1")->click();
    form.findChild<QPushButton*>("Button4")->click();
    EXPECT_EQ(form.findChild<QTreeWidget*>("ListView1")->topLevelItem(0)->text(2), "Not issued");
    QFile saved(QDir(folder.path()).filePath(QString::fromUtf8(text::kNotIssuedFile)));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("2000123456789010\r\n"));

    QStringList shown = windowTexts(form);
    // Box titles and texts join the window texts, so every text the test reached is checked for
    // Chinese.
    for (const SeenBox& box : boxes.seen) shown << box.title << box.text;
    expectNoChinese(shown);
}

TEST_F(Language, BackToChineseGivesTheSpecifiedTexts) {
    // Switching to English and back before the form is built must give exactly the table's Chinese
    // texts and the Chinese title on the port box.
    ASSERT_TRUE(translation::use("en"));
    ASSERT_TRUE(translation::use("zh"));
    TForm1 form(QStringLiteral("FFFFFF"), folder.path());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("4442密码更改程序"));
    for (const Control& c : kControls) {
        if (c.text == nullptr) continue;
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(textOf(w), QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(form.findChild<QTreeWidget*>("ListView1")->headerItem()->text(2), QString::fromUtf8("发卡状态"));

    pexan::test::ScopedEnv no_reader("CH375_SIM", "/nonexistent/reader.sock");
    BoxCloser boxes(&form.timer1());
    form.findChild<QToolButton*>("Btn_com")->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, QString::fromUtf8("IC卡发卡演示程序"));
    EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8("打开串口失败"));
}

}  // namespace
}  // namespace cardtool::test
