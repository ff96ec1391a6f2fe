/*
 * The language is switched by installing or removing one process-wide English QTranslator. shown()
 * replaces every known core text found inside a string by its translation, longest text first.
 * core() goes the other way by matching a whole shown string against the current translation of
 * each known text.
 */
#include "translation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <algorithm>
#include <array>
#include <cstring>

#include "texts.h"

namespace translation {

namespace {

// lupdate files the core's texts under the namespace that holds them.
constexpr const char* kCoreContext = "cardtool::text";

QTranslator& english() {
    // A function-local static lives for the whole process, as an installed translator must for as
    // long as it stays installed.
    static QTranslator translator;
    return translator;
}

QString translated(const char* text) { return QCoreApplication::translate(kCoreContext, text); }

// Longest first, so that a text that holds a shorter one is replaced whole.
const std::array<const char*, std::size(cardtool::text::kShownTexts)>& longestFirst() {
    // The sorted copy is built once, on the first call, and reused afterwards.
    static const auto sorted = [] {
        std::array<const char*, std::size(cardtool::text::kShownTexts)> texts{};
        std::copy(std::begin(cardtool::text::kShownTexts), std::end(cardtool::text::kShownTexts), texts.begin());
        // A stable sort keeps the kShownTexts order among texts of equal length.
        std::stable_sort(texts.begin(), texts.end(),
                         [](const char* a, const char* b) { return std::strlen(a) > std::strlen(b); });
        return texts;
    }();
    return sorted;
}

}  // namespace

bool use(const QString& language) {
    if (language == QLatin1String("zh")) {
        // With the English translator removed, translate returns the built-in Chinese sources
        // unchanged.
        QCoreApplication::removeTranslator(&english());
        return true;
    }
    if (language == QLatin1String("en")) {
        if (!english().load(QStringLiteral(":/i18n/cardtool_en.qm"))) return false;
        QCoreApplication::installTranslator(&english());
        return true;
    }
    return false;
}

QString shown(const std::string& text) {
    QString out = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    for (const char* source : longestFirst()) {
        const QString original = QString::fromUtf8(source);
        // Replaces every occurrence; a longer text is handled before any shorter text it contains,
        // so the shorter one cannot split it.
        if (out.contains(original)) out.replace(original, translated(source));
    }
    return out;
}

std::string core(const QString& shownText) {
    for (const char* source : cardtool::text::kShownTexts) {
        // Returns the first known text whose current translation equals the whole string; under zh
        // that translation is the source itself.
        if (translated(source) == shownText) return source;
    }
    return shownText.toLocal8Bit().toStdString();
}

}  // namespace translation
