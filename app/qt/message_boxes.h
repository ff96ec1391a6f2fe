// The window's message kinds and the default error box, as Qt message boxes.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace boxes {

// Caption of the plain message and of the error box.
QString applicationTitle();

// Modal, centred on the screen, application title, OK, no icon.
void plain(const QString& text);
// Modal, owned by `owner`, "IC Card Tool", information icon, OK.
void information(QWidget* owner, const QString& text);
// Modal Yes/No owned by `owner`, "IC Card Tool", question icon, No default.
bool confirm(QWidget* owner, const QString& text);
// Modal text box owned by `owner`, "IC Card Tool", that masks what is
// typed; nullopt when cancelled.
std::optional<QString> masked(QWidget* owner, const QString& prompt);
// The toolkit's default error box for a failure that ended a handler.
void error(QWidget* owner, const QString& text);

}  // namespace boxes
