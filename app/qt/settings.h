// The tool's settings, read only: the program stores nothing.
#pragma once

#include <QString>

namespace settings {

// The preset of both PSC boxes: the transport code of new cards. Read from
// "Cardtool.ini" in `programFolder` when that file exists, else from the
// user's config folder ("Pexan/Cardtool.ini"), key psc/transport_code. With
// no setting it is FFFFFF, the SLE4442 transport code.
QString transportCode(const QString& programFolder);

// The window's language from the same file, key ui/language: "zh" (the
// default) or "en".
QString language(const QString& programFolder);

}  // namespace settings
