// Times the home page on a data folder (offscreen or under X):
//   home_page_bench DATA refresh [RUNS]  refresh_all, RUNS times after one warm-up: median wall
//                                        and CPU milliseconds
//   home_page_bench DATA home            the home page alone built and painted once
//   home_page_bench DATA window          the administrator's main window built (login_log.txt)
//                                        and shown; then, in that warm window, the home page's
//                                        part of it: a second home page built and painted
#include "core/paths.h"
#include "core/schema.h"
#include "dashboard/chart_widget.h"
#include "dashboard/home_page.h"
#include "shell/main_win.h"
#include "shell/page_host.h"
#include "ui/app_style.h"

#include "page_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Waits until `widget` has painted once (the home page's parts paint inside its scroll area,
// not the page itself: a part is watched).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void wait_for(const PaintWatch& watch) {
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: home_page_bench DATA refresh|home|window [RUNS]\n");
        return 2;
    }
    set_data_dir_override(QString::fromLocal8Bit(argv[1]));
    HltApplication app(argc, argv);
    app.setStyleSheet(FLAT_QSS());
    init_db();
    const QString mode = QString::fromLatin1(argv[2]);
    if (mode == QLatin1String("refresh")) {
        HomePage page(QStringLiteral("禾邻通"));
        page.resize(1400, 860);
        page.show();
        QApplication::processEvents();
        const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 15;
        std::vector<double> wall, cpu;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const double cpu_start = cpu_ms();
            page.refresh_all();
            if (i == 0) continue;  // warm-up
            wall.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(cpu_ms() - cpu_start);
        }
        std::printf("refresh_wall_ms %.2f\nrefresh_cpu_ms %.2f\n", median(wall), median(cpu));
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu_start = cpu_ms();
    if (mode == QLatin1String("home")) {
        HomePage page(QStringLiteral("禾邻通"));
        page.resize(1400, 860);
        PaintWatch watch(page.bar_chart);
        page.show();
        wait_for(watch);
        std::printf("home_wall_ms %.2f\nhome_cpu_ms %.2f\n", double(timer.nsecsElapsed()) / 1e6,
                    cpu_ms() - cpu_start);
        return 0;
    }
    MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    paint(&window);
    std::printf("window_wall_ms %.2f\nwindow_cpu_ms %.2f\n", double(timer.nsecsElapsed()) / 1e6,
                cpu_ms() - cpu_start);
    QFile log(DB_DIR() + QStringLiteral("/login_log.txt"));
    if (log.open(QIODevice::ReadOnly)) {
        const QRegularExpression line(QStringLiteral("^\\[(\\d+)ms\\] 窗口居中完成$"),
                                      QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromUtf8(log.readAll()));
        if (match.hasMatch()) std::printf("login_log_build_ms %s\n", qPrintable(match.captured(1)));
    }
    // The window's own home page was built and painted as part of the above; one more, in the
    // same warm process and at the same size, tells that part alone.
    QWidget* own = window.stack->home_page;
    timer.restart();
    const double home_cpu_start = cpu_ms();
    HomePage page(QStringLiteral("禾邻通"), nullptr);
    page.resize(own->size());
    page.show();
    paint(&page);
    std::printf("home_in_window_wall_ms %.2f\nhome_in_window_cpu_ms %.2f\n",
                double(timer.nsecsElapsed()) / 1e6, cpu_ms() - home_cpu_start);
    return 0;
}
