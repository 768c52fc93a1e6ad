// The page "操作日志" on an existing data folder, as the benchmark measures it: build the page
// and paint its first screen. Prints the in-process time in milliseconds and the rows shown.
//   operation_log_bench DATA_DIR
#include "admin/operation_log_page.h"
#include "core/paths.h"
#include "ui/app_style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: operation_log_bench DATA_DIR\n", stderr);
        return 2;
    }
    set_data_dir_override(args.at(1));
    app.setStyleSheet(FLAT_QSS());
    QElapsedTimer timer;
    timer.start();
    OperationLogPage page;
    page.resize(1280, 760);
    page.show();
    QApplication::processEvents();
    page.grab();  // renders the visible rows, as the first screen does
    std::printf("first_screen_ms %.1f rows %d\n", timer.nsecsElapsed() / 1e6,
                page.table->rowCount());
    return 0;
}
