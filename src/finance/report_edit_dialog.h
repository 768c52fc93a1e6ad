#pragma once
// One reimbursement report: the income and expense tables with their calculated rows worked
// out as the clerk types, adding and deleting rows, the date and the three names, saving and the
// spreadsheet export.

#include "finance/report_form.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

// Asks for a target and writes the spreadsheet of `form` from the report template, then shows
// the folder (through ReportEditDialog::open_folder).
void export_report_with_prompts(QWidget* parent, const ReportForm& form);

class ReportEditDialog : public QDialog {
    Q_OBJECT

public:
    // Shows the folder of an exported file; tests replace it.
    static std::function<bool(const QString& folder)> open_folder;

    // A new report without an id, else the stored one.
    explicit ReportEditDialog(std::optional<qint64> report_id, QWidget* parent = nullptr);

    QTableWidget* table(ReportSide side) const {
        return side == ReportSide::INCOME ? m_income : m_expense;
    }
    QLineEdit* date_edit() const { return m_date; }
    QLineEdit* auditor_edit() const { return m_auditor; }
    QLineEdit* reporter_edit() const { return m_reporter; }
    QLineEdit* cashier_edit() const { return m_cashier; }
    const ReportForm& form() const { return m_form; }
    std::optional<qint64> report_id() const { return m_report_id; }

public slots:
    void add_row(ReportSide side);
    void delete_row(ReportSide side);
    void save();
    void export_excel();

private:
    void fill_table(ReportSide side);
    void show_calculated(ReportSide side);
    void cell_changed(ReportSide side, QTableWidgetItem* item);
    void take_names();

    std::optional<qint64> m_report_id;
    ReportForm m_form;
    bool m_filling = false;
    QTableWidget* m_income = nullptr;
    QTableWidget* m_expense = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_auditor = nullptr;
    QLineEdit* m_reporter = nullptr;
    QLineEdit* m_cashier = nullptr;
};
