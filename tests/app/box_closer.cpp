/*
 * Polls every 10 ms from a Qt timer for the active modal widget. A visible QInputDialog is
 * recorded, then either given the text set by type_into_masked and confirmed with Return, or
 * rejected. A visible QMessageBox is recorded and closed with the chosen button or Enter. Each box
 * handled appends one SeenBox to seen; the poll only fires while events are processed, which is
 * what wait_for does.
 */
#include "box_closer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

namespace cardtool::test {

BoxCloser::BoxCloser(const QTimer* watched) : watched_(watched) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
    poll_.start();
}

void BoxCloser::poll() {
    // Input dialogs are handled first, and the return below keeps each poll to one box.
    if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); input && input->isVisible()) {
        SeenBox s;
        s.name = input->objectName();
        s.title = input->windowTitle();
        s.text = input->labelText();
        s.echo = input->textEchoMode();
        s.owned = input->parentWidget() != nullptr;
        s.timer_active = watched_ != nullptr && watched_->isActive();
        seen.push_back(s);
        if (typed_) {
            auto* edit = input->findChild<QLineEdit*>();
            edit->clear();
            QTest::keyClicks(edit, *typed_);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            input->reject();
        }
        return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    SeenBox s;
    s.name = box->objectName();
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    s.owned = box->parentWidget() != nullptr;
    s.timer_active = watched_ != nullptr && watched_->isActive();
    s.default_button = box->defaultButton() != nullptr ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    seen.push_back(s);
    // When no answer was set or the box lacks that button, Return presses the box's default
    // button.
    if (answer_ != QMessageBox::NoButton && box->button(answer_) != nullptr) {
        box->button(answer_)->click();
    } else {
        QTest::keyClick(box, Qt::Key_Return);
    }
}

bool BoxCloser::wait_for(std::size_t count, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (seen.size() < count && clock.elapsed() < ms) QTest::qWait(10);
    return seen.size() >= count;
}

}  // namespace cardtool::test
