// Cardtool: changes the PSC of SLE4442 cards, by button or card after card.
//
// Option --screenshot FILE renders the window into FILE (PNG) once it is
// shown and quits; it exists for the screenshot script.
#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "form1.h"
#include "settings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Pexan");
    QCoreApplication::setApplicationName("Cardtool");

    QString screenshot;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[++i];
        } else {
            std::fprintf(stderr, "usage: Cardtool [--screenshot FILE.png]\n");
            return 2;
        }
    }

    const QString folder = QCoreApplication::applicationDirPath();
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
