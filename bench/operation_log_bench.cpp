// The page "操作日志" on an existing data folder, as the benchmark measures it: build the page
// and paint its first screen. Prints the in-process wall and CPU time in milliseconds and the rows shown.
// --in-window first shows a warm window (page_timing.h), so that the page is timed as a clerk
// opens it in the running program, without the start of Qt and of its first window.
//   operation_log_bench DATA_DIR [--in-window]
#include "admin/operation_log_page.h"
#include "core/paths.h"
#include "ui/app_style.h"

#include "page_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: operation_log_bench DATA_DIR [--in-window]\n", stderr);
        return 2;
    }
    set_data_dir_override(args.at(1));
    app.setStyleSheet(FLAT_QSS());
    std::unique_ptr<QWidget> warm;
    if (args.contains(QStringLiteral("--in-window"))) warm = warm_window();
    QElapsedTimer timer;
    timer.start();
    const double cpu_start = cpu_ms();
    OperationLogPage page;
    page.resize(1280, 760);
    page.show();
    paint(&page);
    std::printf("first_screen_ms %.1f cpu_ms %.1f rows %d\n", timer.nsecsElapsed() / 1e6,
                cpu_ms() - cpu_start, page.table->rowCount());
    return 0;
}
