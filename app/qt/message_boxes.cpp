/*
 * Each message kind is a modal Qt box built on the stack, given an object name, run with exec and
 * destroyed on return, so each call blocks until the user answers. The plain and error boxes use
 * the translated application title as caption; the information, confirm and masked boxes use the
 * kBoxCaption text as it stands, untranslated.
 */
#include "message_boxes.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "texts.h"
#include "translation.h"

namespace boxes {

// Passes the title through translation::shown on each call, so it follows the language last chosen
// with translation::use.
QString applicationTitle() { return translation::shown(cardtool::text::kApplicationTitle); }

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
    // No is both the default and the escape button, so Enter or Esc answers No and confirm returns
    // true only for an explicit Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> masked(QWidget* owner, const QString& prompt) {
    QInputDialog box(owner);
    box.setObjectName("MaskedBox");
    box.setWindowTitle(QString::fromUtf8(cardtool::text::kBoxCaption));
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(QLineEdit::Password);
    // These hints ask input methods not to show, keep or predict the typed text.
    box.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Cancel or closing the box gives nullopt; accepting an empty field gives an empty string, not
    // nullopt.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    QString text = box.textValue();
    // Empties the field after the text is copied out, so the dialog no longer holds it.
    box.setTextValue(QString());
    return text;
}

void error(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, owner);
    box.setObjectName("ErrorBox");
    box.exec();
}

}  // namespace boxes
