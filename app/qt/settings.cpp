#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace settings {

namespace {

const char* const kTransportCodeKey = "psc/transport_code";
const char* const kLanguageKey = "ui/language";
// SLE4442 cards leave the factory with this PSC.
const char* const kSle4442TransportCode = "FFFFFF";

// The file beside the program when it exists, else the user's.
QString value(const QString& programFolder, const char* key, const char* fallback) {
    const QString beside = QDir(programFolder).filePath("Cardtool.ini");
    if (QFileInfo::exists(beside)) {
        const QSettings file(beside, QSettings::IniFormat);
        return file.value(key, fallback).toString();
    }
    const QSettings user(QSettings::IniFormat, QSettings::UserScope, "Pexan", "Cardtool");
    return user.value(key, fallback).toString();
}

}  // namespace

QString transportCode(const QString& programFolder) {
    return value(programFolder, kTransportCodeKey, kSle4442TransportCode);
}

QString language(const QString& programFolder) { return value(programFolder, kLanguageKey, "zh").trimmed(); }

}  // namespace settings
