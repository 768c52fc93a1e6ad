#pragma once
// The module "报账单": the list of reimbursement reports with their three sums; adding,
// editing, deleting and exporting a report.

#include "finance/report_store.h"
#include "ui/page.h"

#include <QWidget>

class AppContext;
class QTableWidget;

class ReportPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit ReportPage(const QString& title, QWidget* parent = nullptr,
                        AppContext* context = nullptr);

    QTableWidget* table() const { return m_table; }
    const QVector<ReportSummary>& reports() const { return m_reports; }

    void shown() override { load_data(); }

public slots:
    void refresh() override { load_data(); }
    void load_data();
    void add_report();
    void edit_report();
    void delete_report();
    void export_excel();

private:
    // The report of the selected row; warns and gives nullopt without one.
    std::optional<qint64> selected_id();
    void open_editor(std::optional<qint64> id);

    QVector<ReportSummary> m_reports;
    QTableWidget* m_table = nullptr;
};
