// Cardtool: changes the PSC of SLE4442 cards, by button or card after card.
//
// Option --screenshot FILE renders the window into FILE (PNG) once it is
// shown and quits; it exists for the screenshot script. Option --lang zh|en
// picks the window's language over the setting ui/language.
#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "form1.h"
#include "settings.h"
#include "translation.h"

namespace {

const char* const kUsage = "usage: cardtool [--lang zh|en] [--screenshot FILE.png]\n";

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Pexan");
    QCoreApplication::setApplicationName("Cardtool");

    QString screenshot;
    QString language;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (args[i] == "--lang" && i + 1 < args.size()) {
            language = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    const QString folder = QCoreApplication::applicationDirPath();
    if (!language.isEmpty()) {
        if (!translation::use(language)) {
            std::fprintf(stderr, "cardtool: unknown language '%s' (zh or en)\n", qPrintable(language));
            return 2;
        }
    } else {
        const QString configured = settings::language(folder);
        // A wrong setting must not keep the tool from starting.
        if (!translation::use(configured))
            std::fprintf(stderr, "cardtool: unknown language '%s' in ui/language, using zh\n", qPrintable(configured));
    }
    TForm1 form(settings::transportCode(folder), folder);
    form.show();

    if (!screenshot.isEmpty()) {
        // After the first paint, so that the grab shows what a user sees.
        QTimer::singleShot(300, &form, [&] {
            const bool saved = form.grab().save(screenshot, "PNG");
            if (!saved) std::fprintf(stderr, "Cardtool: cannot save %s\n", qPrintable(screenshot));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
