// The window's language. The Chinese texts are built in and stay the
// default; English comes from a compiled Qt translation inside the program.
#pragma once

#include <QString>
#include <string>

namespace translation {

// Switches the texts of windows and boxes created from now on: "zh" is the
// built-in Chinese, "en" English. False, and nothing changed, for any other
// name.
bool use(const QString& language);

// A text of the core as the window shows it: every operator text in it, a
// whole line or a part of a composed one, in the chosen language.
QString shown(const std::string& text);

// Back from what the window shows to the core's own text, for the texts the
// core compares (the connect caption, a row's status). Other texts come back
// unchanged.
std::string core(const QString& shownText);

}  // namespace translation
