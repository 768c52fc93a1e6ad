#pragma once
// The table model of a register page: the listing's column buffers shown as they are, one view
// row per record. Cells are decoded from UTF-8 only when the view paints them, so a 100 000-row
// register costs no QString per cell.

#include "records/register_listing.h"

#include <QAbstractTableModel>
#include <QStringList>

class RegisterTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The record id of a row, on every cell (the record identity of the page).
    static constexpr int IdRole = Qt::UserRole;

    explicit RegisterTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Replaces labels and rows in one reset.
    void set_listing(const QStringList& labels, RegisterListing listing);
    const QStringList& labels() const { return m_labels; }
    // The id of a row; nullopt for a row outside the listing.
    std::optional<qint64> row_id(int row) const;
    QString cell_text(int row, int column) const;
    // A tooltip of its own for one cell (else a cell's tooltip is its text); cleared by the
    // next listing.
    void set_cell_tooltip(int row, int column, const QString& tooltip);

private:
    QStringList m_labels;
    RegisterListing m_listing;
    // Cells changed after the listing (the supporters text after a double-click edit).
    QHash<quint64, QString> m_overrides;
    QHash<quint64, QString> m_tooltips;
};
