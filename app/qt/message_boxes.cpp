#include "message_boxes.h"

#include <QMessageBox>

#include "texts.h"

namespace boxes {

QString applicationTitle() { return QString::fromUtf8(cardtool::text::kApplicationTitle); }

void plain(const QString& text) {
    // No owner, so the box is centred on the screen.
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
    box.setObjectName("PlainMessage");
    box.exec();
}

void information(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(cardtool::text::kBoxCaption), text, QMessageBox::Ok,
                    owner);
    box.setObjectName("InformationBox");
    box.exec();
}

bool confirm(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(cardtool::text::kBoxCaption), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName("ConfirmBox");
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void error(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, owner);
    box.setObjectName("ErrorBox");
    box.exec();
}

}  // namespace boxes
