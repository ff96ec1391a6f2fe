/*
 * Puts the Window interface on the Qt form. Getters and setters convert between QString and the
 * core's local 8-bit std::string. Boxes, log lines, captions and row statuses pass through
 * translation::shown or translation::core, so the core deals only with its own texts. The
 * constructor sets up layout, fonts, PSC boxes, columns and pictures, then wires every button and
 * the timer to a Handlers method through run. Handlers holds references to this window, timer_ and
 * pause_, and timer_ wraps timer1_, so the declaration order, with handlers_ last, keeps those
 * references valid.
 */
#include "form1.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QTreeWidgetItem>

#include "decorations.h"
#include "fonts.h"
#include "message_boxes.h"
#include "platform_error.h"
#include "texts.h"
#include "translation.h"
#include "ui_form1.h"

namespace {

QString toQt(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }
std::string fromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

constexpr int kWidth = 716;
constexpr int kHeight = 547;
constexpr int kVirtualKeyF4 = 115;
// The card number's exact bytes, kept beside its display text so that saving
// writes back what was read.
constexpr int kNumberBytesRole = Qt::UserRole;

// Shows a PSC box's text while the eye button is held.
void revealWhileHeld(QAbstractButton* button, QLineEdit* edit) {
    QObject::connect(button, &QAbstractButton::pressed, edit, [edit] { edit->setEchoMode(QLineEdit::Normal); });
    QObject::connect(button, &QAbstractButton::released, edit, [edit] { edit->setEchoMode(QLineEdit::Password); });
}

QIcon eyeIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.2));
    QPainterPath lid;
    lid.moveTo(1.5, 8);
    lid.quadTo(8, 1, 14.5, 8);
    lid.quadTo(8, 15, 1.5, 8);
    p.drawPath(lid);
    p.setBrush(QColor(0x33, 0x33, 0x33));
    p.drawEllipse(QPointF(8, 8), 2.3, 2.3);
    return QIcon(pixmap);
}

}  // namespace

TForm1::TForm1(const QString& transportCode, const QString& programFolder, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      timer_(timer1_),
      handlers_(*this, timer_, pause_, programFolder.toLocal8Bit().toStdString()) {
    ui_->setupUi(this);
    // A dialog border: fixed size, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kWidth, kHeight);
    move(160, 125);
    // Clicking the window's own background gives it the keyboard, so F4 can
    // reach FormKeyDown.
    setFocusPolicy(Qt::ClickFocus);
    // The name and the parent place the timer in the window's object tree, where it can be found
    // as Timer1. It fires nothing until a handler enables it.
    timer1_.setObjectName("Timer1");
    timer1_.setParent(this);

    applyFonts();
    QPalette memo = ui_->Memo1->palette();
    memo.setColor(QPalette::Text, Qt::red);
    ui_->Memo1->setPalette(memo);

    // Both PSC boxes start with the same transport code, so verifying and changing both begin from
    // it.
    ui_->Edt_pwd->setText(transportCode);
    ui_->modify_pwd->setText(transportCode);
    ui_->Reveal_pwd->setIcon(eyeIcon());
    ui_->Reveal_modify_pwd->setIcon(eyeIcon());
    revealWhileHeld(ui_->Reveal_pwd, ui_->Edt_pwd);
    revealWhileHeld(ui_->Reveal_modify_pwd, ui_->modify_pwd);

    // With stretching off, the three columns keep exactly 100, 120 and 80 px, 300 px in all.
    ui_->ListView1->header()->setStretchLastSection(false);
    ui_->ListView1->setColumnWidth(0, 100);
    ui_->ListView1->setColumnWidth(1, 120);
    ui_->ListView1->setColumnWidth(2, 80);
    ui_->ListView1->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    ui_->ListView1->headerItem()->setTextAlignment(2, Qt::AlignCenter);

    // The pictures are drawn at the labels' sizes from the form layout, so each one fills its
    // label exactly.
    ui_->Image2->setPixmap(decorations::cardPicture(ui_->Image2->size()));
    ui_->Image1->setPixmap(decorations::bannerPicture(ui_->Image1->size()));

    // Wiring is the last step, taken after every widget a handler reads has its initial state.
    wire();
}

TForm1::~TForm1() = default;

void TForm1::applyFonts() {
    const QString windowFamily = QStringLiteral("MS Sans Serif");
    // Controls without a font of their own inherit this 11 px window font.
    setFont(fonts::pixelFont(windowFamily, 11));
    ui_->Btn_com->setFont(fonts::pixelFont(QStringLiteral("Tahoma"), 14));
    ui_->Label1->setFont(fonts::pixelFont(windowFamily, 16, true));
    ui_->Label2->setFont(fonts::pixelFont(windowFamily, 16, true));
    ui_->Memo1->setFont(fonts::pixelFont(windowFamily, 13));
}

template <typename Handler>
void TForm1::run(Handler&& handler) {
    // Only PlatformError is caught here; any other exception is not handled in this method.
    try {
        handler();
    } catch (const cardtool::PlatformError& e) {
        boxes::error(this, QString::fromLocal8Bit(e.what()));
    }
}

void TForm1::wire() {
    auto& h = handlers_;
    const auto on = [this](QAbstractButton* button, void (cardtool::Handlers::*handler)()) {
        // Each click lambda keeps the member pointer by value. The inner lambda may capture by
        // reference because run calls it before returning.
        connect(button, &QAbstractButton::clicked, this, [this, handler] { run([&] { (handlers_.*handler)(); }); });
    };
    on(ui_->Btn_com, &cardtool::Handlers::Btn_comClick);
    on(ui_->Btn_readaddr, &cardtool::Handlers::Btn_readaddrClick);
    on(ui_->Btn_setaddr, &cardtool::Handlers::Btn_setaddrClick);
    on(ui_->Btn_beep, &cardtool::Handlers::Btn_beepClick);
    on(ui_->Button7, &cardtool::Handlers::Button7Click);
    on(ui_->Button10, &cardtool::Handlers::Button10Click);
    on(ui_->Button8, &cardtool::Handlers::Button8Click);
    on(ui_->Button12, &cardtool::Handlers::Button12Click);
    on(ui_->Button1, &cardtool::Handlers::Button1Click);
    on(ui_->Button4, &cardtool::Handlers::Button4Click);
    on(ui_->Button2, &cardtool::Handlers::Button2Click);
    on(ui_->Button3, &cardtool::Handlers::Button3Click);
    on(ui_->Button9, &cardtool::Handlers::Button9Click);
    // The timeout drives the issuing loop's tick, and the TickOutcome it returns is dropped here.
    connect(&timer1_, &QTimer::timeout, this, [this, &h] { run([&] { h.Timer1Timer(); }); });
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Keys a focused control did not use propagate up to here; they are not
    // the window's own.
    const QWidget* focus = focusWidget();
    // Because the window takes focus on a click, focusWidget is this after a click on the
    // background, and null when no widget has had focus yet. In both cases the key belongs to the
    // window itself.
    if (focus != nullptr && focus != this) {
        event->ignore();
        return;
    }
    // F4 becomes kVirtualKeyF4, 115. Every other key reaches FormKeyDown as its Qt key code.
    int key = event->key() == Qt::Key_F4 ? kVirtualKeyF4 : event->key();
    handlers_.FormKeyDown(key);
}

// No owner is passed for the plain message, while the information box and the confirmation are
// owned by this window.
void TForm1::plain_message(const std::string& text) { boxes::plain(translation::shown(text)); }
void TForm1::information_box(const std::string& text) { boxes::information(this, translation::shown(text)); }
bool TForm1::confirm(const std::string& text) { return boxes::confirm(this, translation::shown(text)); }

std::optional<std::string> TForm1::ask_masked(const std::string& prompt) {
    std::optional<QString> typed = boxes::masked(this, translation::shown(prompt));
    if (!typed) return std::nullopt;
    std::string text = fromQt(*typed);
    // The masked text is overwritten in the QString before it is freed. The returned copy is the
    // caller's to wipe, as new_psc_confirmed does.
    typed->fill(QChar(u'\0'));
    return text;
}

void TForm1::append_log(const std::string& line) { ui_->Memo1->appendPlainText(translation::shown(line)); }

std::string TForm1::old_psc_text() const { return fromQt(ui_->Edt_pwd->text()); }
std::string TForm1::new_psc_text() const { return fromQt(ui_->modify_pwd->text()); }
bool TForm1::skip_card_test() const { return ui_->CheckBox1->isChecked(); }
std::string TForm1::port_text() const { return fromQt(ui_->Cmb_com->currentText()); }
std::string TForm1::baud_text() const { return fromQt(ui_->Cmb_baud->currentText()); }
std::string TForm1::interval_text() const { return fromQt(ui_->Edit5->text()); }
// Captions and row statuses that were set through translation::shown are read back through
// translation::core, so the core compares them with its own texts.
std::string TForm1::connect_caption() const { return translation::core(ui_->Btn_com->text()); }
void TForm1::set_connect_caption(const std::string& caption) { ui_->Btn_com->setText(translation::shown(caption)); }
int TForm1::address_index() const { return ui_->Cmb_addr->currentIndex(); }
void TForm1::select_address(int index) { ui_->Cmb_addr->setCurrentIndex(index); }

void TForm1::clear_rows() { ui_->ListView1->clear(); }

void TForm1::add_row(const std::string& caption, const std::string& number, const std::string& status) {
    // The caption and the number are decoded from local 8-bit without translation; only the status
    // text is translated.
    auto* item = new QTreeWidgetItem(ui_->ListView1, {toQt(caption), toQt(number), translation::shown(status)});
    // The number's raw bytes are stored beside the display text under kNumberBytesRole, for
    // row_number to return.
    item->setData(1, kNumberBytesRole, QByteArray(number.data(), static_cast<qsizetype>(number.size())));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
}

int TForm1::row_count() const { return ui_->ListView1->topLevelItemCount(); }

std::string TForm1::row_number(int row) const {
    const QTreeWidgetItem* item = ui_->ListView1->topLevelItem(row);
    const QVariant bytes = item->data(1, kNumberBytesRole);
    // The row must be below row_count(). A row without stored bytes falls back to converting its
    // display text.
    return bytes.isValid() ? bytes.toByteArray().toStdString() : fromQt(item->text(1));
}

std::string TForm1::row_status(int row) const { return translation::core(ui_->ListView1->topLevelItem(row)->text(2)); }

void TForm1::close_window() { close(); }
