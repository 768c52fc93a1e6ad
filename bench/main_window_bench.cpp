// Builds the administrator's main window with every register several times on a throw-away
// data folder and prints the median construction time from login_log.txt, step by step.
// usage: xvfb-run -a build/bench/main_window_bench [RUNS]
#include "core/paths.h"
#include "core/schema.h"
#include "ui/app_style.h"
#include "shell/main_win.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QTemporaryDir data;
    // APPDATA is pointed at the temporary folder before the application is built, so every run
    // writes into a folder that is removed when main returns.
    qputenv("APPDATA", data.path().toUtf8());
    HltApplication app(argc, argv);
    app.setStyleSheet(FLAT_QSS());
    init_db();
    // The run count defaults to 9 and is never below 1; a non-numeric argument gives 0 from atoi
    // and so becomes 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QMap<QString, QList<int>> steps;
    QStringList order;
    for (int i = 0; i < runs; ++i) {
        {
            // The inner block destroys the window before its log is read. WA_DeleteOnClose is off
            // because the window is a stack object.
            MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
            window.setAttribute(Qt::WA_DeleteOnClose, false);
            window.show();
            QApplication::processEvents();
        }
        QFile file(DB_DIR() + QStringLiteral("/login_log.txt"));
        if (!file.open(QIODevice::ReadOnly)) return 1;
        const QRegularExpression line(QStringLiteral("^\\[(\\d+)ms\\] (.+)$"));
        for (const QString& text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const auto m = line.match(text);
            if (!m.hasMatch()) continue;
            // order keeps step names in the order they were first seen, and steps collects each
            // step's milliseconds across all runs.
            if (!order.contains(m.captured(2))) order << m.captured(2);
            steps[m.captured(2)] << m.captured(1).toInt();
        }
    }
    for (const QString& step : order) {
        QList<int> values = steps.value(step);
        std::sort(values.begin(), values.end());
        // The median is values.at(size / 2), the upper middle for an even count; with 9 runs it is
        // the fifth-smallest value.
        std::printf("%6d ms  %s\n", values.at(values.size() / 2), step.toUtf8().constData());
    }
    return 0;
}
