/*
 * Serves a RegisterListing to Qt views as a read-only grid whose column count follows the labels.
 * set_listing swaps labels and listing in one model reset and drops all per-cell extras. Display
 * text comes from the listing's column buffers unless setData has stored an override for that
 * cell. Tooltips come from their own table and otherwise fall back to the display text. Both side
 * tables are keyed by cell_key.
 */
#include "records/register_table_model.h"

namespace {
// Row in the high 32 bits, column in the low 32, so row 2, column 5 gives 0x0000000200000005.
quint64 cell_key(int row, int column) {
    return (quint64(quint32(row)) << 32) | quint32(column);
}
}  // namespace

RegisterTableModel::RegisterTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int RegisterTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_listing.row_count();
}

int RegisterTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_labels.size());
}

// Checks bounds against the listing's buffers rather than the labels, so an out-of-range cell
// gives empty text; an override wins over the listed text.
QString RegisterTableModel::cell_text(int row, int column) const {
    if (row < 0 || row >= m_listing.row_count() || column < 0 || column >= m_listing.column_count())
        return QString();
    if (!m_overrides.isEmpty()) {
        const auto it = m_overrides.constFind(cell_key(row, column));
        if (it != m_overrides.constEnd()) return it.value();
    }
    return m_listing.cell(row, column);
}

QVariant RegisterTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    // A tooltip set through set_cell_tooltip wins; otherwise the tooltip repeats the cell text.
    switch (role) {
        case Qt::ToolTipRole:
            if (!m_tooltips.isEmpty()) {
                const auto it = m_tooltips.constFind(cell_key(index.row(), index.column()));
                if (it != m_tooltips.constEnd()) return it.value();
            }
            return cell_text(index.row(), index.column());
        case Qt::DisplayRole:
            return cell_text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case IdRole:
            return m_listing.ids.at(index.row());
        default:
            return QVariant();
    }
}

QVariant RegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_labels.size()) return QVariant();
        if (role == Qt::DisplayRole) return m_labels.at(section);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return QVariant();
    }
    // The vertical header numbers rows from 1, so row 0 shows 1.
    if (role == Qt::DisplayRole && section >= 0 && section < rowCount()) return section + 1;
    return QVariant();
}

Qt::ItemFlags RegisterTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // read-only: edits go through dialogs
}

// Only changes the shown text: the listing's buffers stay as loaded, and the override lasts until
// the next set_listing.
bool RegisterTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    m_overrides.insert(cell_key(index.row(), index.column()), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::ToolTipRole});
    return true;
}

void RegisterTableModel::set_listing(const QStringList& labels, RegisterListing listing) {
    beginResetModel();
    m_labels = labels;
    m_listing = std::move(listing);
    // A listing without buffers for some labels (a failed read never gets here, but a caller
    // may pass an empty listing) still answers every column.
    while (m_listing.columns.size() < m_labels.size())
        m_listing.columns.push_back(TextColumn::empty(m_listing.row_count()));
    // Both tables are keyed by row and column positions, which mean other records once a new
    // listing is loaded.
    m_overrides.clear();
    m_tooltips.clear();
    endResetModel();
}

void RegisterTableModel::set_cell_tooltip(int row, int column, const QString& tooltip) {
    // index() gives an invalid index outside the rows and labels, so such tooltips are dropped.
    const QModelIndex at = index(row, column);
    if (!at.isValid()) return;
    m_tooltips.insert(cell_key(row, column), tooltip);
    emit dataChanged(at, at, {Qt::ToolTipRole});
}

std::optional<qint64> RegisterTableModel::row_id(int row) const {
    if (row < 0 || row >= m_listing.row_count()) return std::nullopt;
    return m_listing.ids.at(row);
}
