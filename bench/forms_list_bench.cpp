// The record list of one custom form on an existing data folder, as the benchmark measures it:
// build the dialog and paint its first screen, then page down through the whole table painting
// every screen (cells are decoded when painted). Prints the in-process times in milliseconds.
//   forms_list_bench DATA_DIR FORM_ID [--scroll]
#include "core/current_user.h"
#include "core/paths.h"
#include "forms/form_data_list_dialog.h"
#include "forms/form_data_model.h"
#include "ui/app_style.h"
#include "page_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: forms_list_bench DATA_DIR FORM_ID [--scroll]\n", stderr);
        return 2;
    }
    set_data_dir_override(args.at(1));
    CURRENT_USER.set(QStringLiteral("admin"));
    app.setStyleSheet(FLAT_QSS());

    QElapsedTimer timer;
    timer.start();
    FormDataListDialog dialog(args.at(2).toLongLong());
    dialog.resize(1280, 760);
    dialog.show();
    paint(&dialog);
    std::printf("first_screen_ms %.1f rows %d\n", timer.nsecsElapsed() / 1e6,
                dialog.model()->rowCount());

    if (args.contains(QStringLiteral("--scroll"))) {
        QScrollBar* bar = dialog.table()->verticalScrollBar();
        std::vector<double> pages;
        while (bar->value() < bar->maximum()) {
            timer.restart();
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep() * 50));
            paint(dialog.table()->viewport());
            pages.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(pages.begin(), pages.end());
        std::printf("scroll_screen_ms median %.1f max %.1f screens %zu\n",
                    pages.empty() ? 0.0 : pages[pages.size() / 2],
                    pages.empty() ? 0.0 : pages.back(), pages.size());
    }
    return 0;
}
