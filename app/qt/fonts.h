// The window's fonts. Where a named Windows font is missing, the nearest
// installed sans-serif at the same pixel size stands in, with a CJK font
// behind it so that the Chinese texts render.
#pragma once

#include <QFont>
#include <QString>

namespace fonts {

QFont pixelFont(const QString& family, int pixelSize, bool bold = false);

}  // namespace fonts
