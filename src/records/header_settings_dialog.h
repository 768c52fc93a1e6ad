#pragma once
// The column layout dialog of a register page: show/hide, relabel, reorder, add custom columns,
// remove columns, or ask for the defaults.

#include "records/column_layout.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

class HeaderSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // `table_name` lets new custom keys avoid every key stored for that table.
    HeaderSettingsDialog(const QList<ColumnEntry>& config_list, const QString& module_title,
                         QWidget* parent = nullptr, const QString& table_name = QString());

    bool reset_requested = false;
    QList<ColumnEntry> get_result() const { return m_entries; }

    QTableWidget* table = nullptr;
    QLineEdit* new_column_edit = nullptr;

public slots:
    void move_up(int row);
    void move_down(int row);
    void remove_row(int row);
    void add_column();
    void request_reset();
    void save();

private:
    // Reads every row back into the entries (label trimmed, position = row).
    void collect_state();
    void rebuild();

    QList<ColumnEntry> m_entries;
    QString m_table_name;
};
