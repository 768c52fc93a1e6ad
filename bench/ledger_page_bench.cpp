// The ledger page on an existing data folder, as the benchmark measures it: the page opened on
// the reference date's month and painted, then switched to the quarter and painted. Prints the
// in-process time of each step in milliseconds, wall and CPU (the whole process's), and the
// quarter's entry count.
//   ledger_page_bench DATA_DIR YYYY-MM-DD
#include "core/clock.h"
#include "core/current_user.h"
#include "core/paths.h"
#include "finance/financial_report_page.h"
#include "finance/ledger_table_model.h"
#include "ui/app_style.h"
#include "page_timing.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QDate date = QDate::fromString(args.value(2), QStringLiteral("yyyy-MM-dd"));
    if (args.size() < 3 || !date.isValid()) {
        std::fputs("usage: ledger_page_bench DATA_DIR YYYY-MM-DD\n", stderr);
        return 2;
    }
    set_data_dir_override(args.at(1));
    set_clock_for_tests([date] { return QDateTime(date, QTime(9, 0)); });
    CURRENT_USER.set(QStringLiteral("admin"));
    app.setStyleSheet(FLAT_QSS());

    QElapsedTimer timer;
    timer.start();
    double cpu_start = cpu_ms();
    FinancialReportPage page(QStringLiteral("财务报表"));
    page.resize(1280, 760);
    page.show();
    paint(&page);
    std::printf("month_ms %.1f rows %d\n", timer.nsecsElapsed() / 1e6, page.model()->rowCount());
    std::printf("month_cpu_ms %.1f\n", cpu_ms() - cpu_start);
    timer.restart();
    cpu_start = cpu_ms();
    page.dimension_combo()->setCurrentText(QStringLiteral("季度"));
    paint(&page);
    std::printf("quarter_ms %.1f rows %d income %s\n", timer.nsecsElapsed() / 1e6,
                page.model()->rowCount(), page.card_text(0).toUtf8().constData());
    std::printf("quarter_cpu_ms %.1f\n", cpu_ms() - cpu_start);
    return 0;
}
