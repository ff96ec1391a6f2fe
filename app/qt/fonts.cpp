/*
 * Builds a pixel-sized font from a list of families. The list starts with the requested family
 * when it is installed, or else with the sans-serif family Qt actually resolves. Next comes the
 * first installed CJK family, which supplies the glyphs the first one lacks.
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace fonts {

namespace {

QString sansSerif() {
    QFont probe;
    probe.setStyleHint(QFont::SansSerif);
    probe.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    // QFontInfo reports the family matched on this system, not the names that were requested.
    return QFontInfo(probe).family();
}

}  // namespace

QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    QStringList families{QFontDatabase::hasFamily(family) ? family : sansSerif()};
    for (const char* cjk : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Microsoft YaHei", "SimSun"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(cjk))) {
            families << QString::fromLatin1(cjk);
            // Only the first installed CJK family is added.
            break;
        }
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace fonts
