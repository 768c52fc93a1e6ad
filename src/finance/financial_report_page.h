#pragma once
// The module "财务报表": the income/expense ledger of a period (day, week, month or quarter
// around a reference date) with its three sums, a category filter and a keyword search, the
// entry dialog, deleting and the CSV export of what is shown.

#include "finance/ledger.h"
#include "ui/page.h"

#include <QWidget>

class AppContext;
class LedgerTableModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;

class FinancialReportPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit FinancialReportPage(const QString& title, QWidget* parent = nullptr,
                                 AppContext* context = nullptr);

    QComboBox* dimension_combo() const { return m_dimension; }
    QDateEdit* date_edit() const { return m_date; }
    QComboBox* category_combo() const { return m_category; }
    QLineEdit* search_edit() const { return m_search; }
    QTableView* table() const { return m_table; }
    LedgerTableModel* model() const { return m_model; }
    // The texts of the cards "本期收入", "本期支出", "本期结余" ("¥1,234.50").
    QString card_text(int card) const;
    const LedgerListing& listing() const { return m_listing; }

    void shown() override;
    void search(const QString& keyword) override;

public slots:
    void refresh() override { load_data(); }
    void load_data();
    void add_record();
    void edit_record();
    void delete_record();
    void export_data();

private:
    LedgerFilter current_filter() const;
    // The entry of the current row; warns and gives null without one.
    const LedgerEntry* current_entry();

    LedgerListing m_listing;
    QComboBox* m_dimension = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_cards[3] = {};
    QLabel* m_period = nullptr;
    QTableView* m_table = nullptr;
    LedgerTableModel* m_model = nullptr;
};
