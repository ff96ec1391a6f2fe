// Answers the modal message boxes and masked text boxes that a window under
// test opens, and keeps what each box looked like and whether the watched
// timer ran meanwhile.
#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

namespace cardtool::test {

struct SeenBox {
    QString name;  // PlainMessage, InformationBox, ConfirmBox, ErrorBox, MaskedBox
    QString title;
    QString text;  // a masked box's prompt
    QLineEdit::EchoMode echo = QLineEdit::Normal;  // a masked box's
    QMessageBox::Icon icon{};
    bool owned = false;        // has a parent window
    bool timer_active = false; // the watched timer, while the box was up
    QMessageBox::StandardButton default_button{};
};

class BoxCloser : public QObject {
public:
    explicit BoxCloser(const QTimer* watched = nullptr);
    // The button to press on a Yes/No box; NoButton presses Enter (the
    // default button).
    void answer_with(QMessageBox::StandardButton button) { answer_ = button; }
    // What to type into a masked box before pressing OK; without it the box
    // is cancelled.
    void type_into_masked(const QString& text) { typed_ = text; }
    // Processes events until `count` boxes have been seen or `ms` passed.
    bool wait_for(std::size_t count, int ms = 5000);

    std::vector<SeenBox> seen;

private:
    void poll();

    QTimer poll_;
    const QTimer* watched_;
    QMessageBox::StandardButton answer_ = QMessageBox::NoButton;
    std::optional<QString> typed_;
};

}  // namespace cardtool::test
