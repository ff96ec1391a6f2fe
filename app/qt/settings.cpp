#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace settings {

namespace {

const char* const kTransportCodeKey = "psc/transport_code";
// SLE4442 cards leave the factory with this PSC.
const char* const kSle4442TransportCode = "FFFFFF";

}  // namespace

QString transportCode(const QString& programFolder) {
    const QString beside = QDir(programFolder).filePath("Cardtool.ini");
    if (QFileInfo::exists(beside)) {
        const QSettings file(beside, QSettings::IniFormat);
        return file.value(kTransportCodeKey, kSle4442TransportCode).toString();
    }
    const QSettings user(QSettings::IniFormat, QSettings::UserScope, "Pexan", "Cardtool");
    return user.value(kTransportCodeKey, kSle4442TransportCode).toString();
}

}  // namespace settings
