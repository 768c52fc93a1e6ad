#pragma once
// The entries of the ledger page: "ID" (hidden by the page), "日期", "类别", "项目名称", "金额",
// "经办人", "备注", centred; the category green for income and red for expense.

#include "finance/ledger.h"

#include <QAbstractTableModel>

class LedgerTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit LedgerTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void set_entries(QVector<LedgerEntry> entries);
    // The entry of a row; null outside the list.
    const LedgerEntry* entry(int row) const;

private:
    QVector<LedgerEntry> m_entries;
};
