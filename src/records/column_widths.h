#pragma once
// Column widths of a register table. Columns of fixed-width values (ID numbers, phones, dates)
// are as wide as their values; the other columns are as wide as their header or a short value
// and share the room that is left. When the columns need more than the table's width they keep
// their widths and the table scrolls sideways instead of squeezing them.

#include <QList>
#include <QObject>

class QTableView;

class TableColumnFitter : public QObject {
public:
    // Follows the table's resizes; owned by the table.
    explicit TableColumnFitter(QTableView* table);

    // Measures the listed values again; `fixed_width` says per model column which columns hold
    // fixed-width values (missing entries count as not). Sizing waits for the event loop, so
    // that columns hidden right after a listing are left out.
    void fit(const QList<bool>& fixed_width);
    // Sizes the columns now from the last measurement.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_table;
    QList<int> m_natural;  // per column: the width it asks for
    QList<bool> m_fixed;
    bool m_pending = false;
};
