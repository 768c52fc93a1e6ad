// One register page on an existing data folder, as the benchmark measures it: build the page
// and paint its first screen, optionally search a keyword, optionally select every row and read
// the counter (before the search, so over every row). Prints the in-process time of each step in
// milliseconds. --own-page builds the page the window builds for the module (the households
// page derives its households first) instead of the plain register page. --in-window first
// shows a line edit with Chinese text in the program's style, so that the page is timed as a
// clerk opens it in the running program (font database loaded by the login dialog) rather than
// as the first window of a fresh process.
//   register_page_bench DATA_DIR MODULE [--keyword K] [--select-all] [--own-page] [--in-window]
#include "core/current_user.h"
#include "core/module_registry.h"
#include "core/paths.h"
#include "records/generic_table_page.h"
#include "records/register_table_model.h"
#include "ui/app_style.h"
#include "shell/page_factory.h"
#include "page_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <cstdio>
#include <memory>


int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs(
            "usage: register_page_bench DATA_DIR MODULE [--keyword K] [--select-all] "
            "[--own-page] [--in-window]\n",
            stderr);
        return 2;
    }
    set_data_dir_override(args.at(1));
    CURRENT_USER.set(QStringLiteral("admin"));
    const ModuleEntry* module = find_module(args.at(2));
    if (!module) return 2;
    const int keyword_at = int(args.indexOf(QStringLiteral("--keyword")));
    const bool select_all = args.contains(QStringLiteral("--select-all"));
    app.setStyleSheet(FLAT_QSS());
    std::unique_ptr<QWidget> warm;
    if (args.contains(QStringLiteral("--in-window"))) warm = warm_window();

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> built(
        args.contains(QStringLiteral("--own-page"))
            ? create_module_page(*module, nullptr)
            : new GenericTablePage(module->name, module->columns, module->table));
    auto* shown = qobject_cast<GenericTablePage*>(built.get());
    if (!shown) return 2;
    GenericTablePage& page = *shown;
    page.resize(1280, 760);
    page.show();
    paint(&page);
    std::printf("first_screen_ms %.1f rows %d\n", timer.nsecsElapsed() / 1e6,
                page.model->rowCount());

    if (select_all) {
        timer.restart();
        page.table->selectAll();
        const QString counter = page.selected_count_label->text();
        paint(&page);
        std::printf("select_all_ms %.1f counter %s\n", timer.nsecsElapsed() / 1e6,
                    counter.toUtf8().constData());
    }
    if (keyword_at > 0 && keyword_at + 1 < args.size()) {
        timer.restart();
        page.search_edit->setText(args.at(keyword_at + 1));
        page.load_data();
        paint(&page);
        std::printf("search_ms %.1f rows %d\n", timer.nsecsElapsed() / 1e6, page.model->rowCount());
    }
    return 0;
}
