/*
 * Presents the page's LedgerEntry list as a flat, read-only table. HEADERS fixes the column count
 * and the titles, data() maps each column to an entry field in the same order, and set_entries
 * swaps the whole list through a model reset.
 */
#include "finance/ledger_table_model.h"

#include <QBrush>
#include <QColor>

namespace {
const QStringList HEADERS{QStringLiteral("ID"),   QStringLiteral("日期"),
                          QStringLiteral("类别"), QStringLiteral("项目名称"),
                          QStringLiteral("金额"), QStringLiteral("经办人"),
                          QStringLiteral("备注")};
}

LedgerTableModel::LedgerTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int LedgerTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int LedgerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(HEADERS.size());
}

QVariant LedgerTableModel::data(const QModelIndex& index, int role) const {
    // entry() checks the row's bounds, so an index left over from before a reset yields no data
    // instead of reading outside the list.
    const LedgerEntry* e = index.isValid() ? entry(index.row()) : nullptr;
    if (!e) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case 0:
                    return QString::number(e->id);
                case 1:
                    return e->record_date;
                case 2:
                    return e->category;
                case 3:
                    return e->item_name;
                case 4:
                    // The amount comes through ledger_amount_text: thousands separators and two
                    // decimals, or the stored text when it cannot be read.
                    return ledger_amount_text(*e);
                case 5:
                    return e->handler;
                case 6:
                    return e->remark;
                default:
                    return {};
            }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::ForegroundRole:
            // Only column 2 is coloured, and only for the two known categories.
            if (index.column() == 2 && e->category == QStringLiteral("收入"))
                return QBrush(QColor(QStringLiteral("#16a34a")));
            if (index.column() == 2 && e->category == QStringLiteral("支出"))
                return QBrush(QColor(QStringLiteral("#dc2626")));
            return {};
        default:
            return {};
    }
}

QVariant LedgerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // value() gives an empty text for a section outside the headers.
    return HEADERS.value(section);
}

void LedgerTableModel::set_entries(QVector<LedgerEntry> entries) {
    // Views drop their current index and selection on a reset, so after each reload a row must be
    // chosen again before it can be edited or deleted.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

const LedgerEntry* LedgerTableModel::entry(int row) const {
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}
