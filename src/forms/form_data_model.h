#pragma once
// The record list's table: ID, one column per field, 提交时间 and the actions column. Records
// are held as stored; a row's values are decoded when the row is painted and a few hundred
// decoded rows are kept, so a form with tens of thousands of records lists and scrolls quickly.
#include "forms/form_store.h"
#include "forms/form_values.h"

#include <QAbstractTableModel>
#include <QCache>

class FormDataModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit FormDataModel(QObject* parent = nullptr);
    // Shows RECORDS of a form with FIELDS, in the order given.
    void set_records(const QList<FormField>& fields, QList<FormRecord> records);
    const FormRecord& record(int row) const { return m_records.at(row); }
    int actions_column() const { return int(m_fields.size()) + 2; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const FormValues& values(int row) const;

    QList<FormField> m_fields;
    QList<FormRecord> m_records;
    mutable QCache<int, FormValues> m_decoded{512};
};
