// The two decoration pictures of the right panel, drawn at start.
#pragma once

#include <QPixmap>
#include <QSize>

namespace decorations {

// A contact card with its chip.
QPixmap cardPicture(const QSize& size);
// A band with the library's name.
QPixmap bannerPicture(const QSize& size);

}  // namespace decorations
