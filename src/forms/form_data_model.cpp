/*
 * Serves stored form records to a table view. Column 0 is the record id and columns 1 to N are the
 * fields in the order given. Column N+1 is the submit time and N+2 is an empty actions column.
 * set_records swaps fields and records inside a model reset. A row's field values are parsed from
 * its data_json only when a display or tooltip cell asks for them, then kept in the cache for
 * later paints.
 */
#include "forms/form_data_model.h"

FormDataModel::FormDataModel(QObject* parent) : QAbstractTableModel(parent) {}

void FormDataModel::set_records(const QList<FormField>& fields, QList<FormRecord> records) {
    beginResetModel();
    m_fields = fields;
    m_records = std::move(records);
    // Cache keys are row numbers, so decoded values of the old records would be shown for the new
    // ones if they were kept.
    m_decoded.clear();
    endResetModel();
}

int FormDataModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

int FormDataModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size()) + 3;
}

const FormValues& FormDataModel::values(int row) const {
    // On a miss the row is parsed and inserted; the cache owns the new object and drops the least
    // recently used rows once 512 are held.
    if (FormValues* cached = m_decoded.object(row)) return *cached;
    auto* decoded = new FormValues(FormValues::parse(m_records.at(row).data_json));
    m_decoded.insert(row, decoded);
    return *decoded;
}

QVariant FormDataModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_records.size()) return QVariant();
    const int column = index.column();
    // With 2 fields, the ID, time and actions columns 0, 3 and 4 are centred and field columns 1
    // and 2 are left-aligned.
    if (role == Qt::TextAlignmentRole)
        return column == 0 || column >= int(m_fields.size()) + 1 ? int(Qt::AlignCenter)
                                                                 : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return QVariant();
    const FormRecord& record = m_records.at(index.row());
    if (column == 0) return QString::number(record.id);
    if (column == int(m_fields.size()) + 1) return record.submit_time;
    // The actions column gives no text for any role.
    if (column == actions_column()) return QVariant();
    // Field columns are shifted by one for the ID column: column 1 shows field 0.
    const FormField& field = m_fields.at(column - 1);
    return list_cell_text(field, values(index.row()).value(field));
}

QVariant FormDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    if (section == 0) return QStringLiteral("ID");
    if (section == int(m_fields.size()) + 1) return QStringLiteral("提交时间");
    if (section == actions_column()) return QStringLiteral("操作");
    if (section > 0 && section <= m_fields.size()) return m_fields.at(section - 1).field_name;
    return QVariant();
}
