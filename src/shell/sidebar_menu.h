#pragma once
// Drawing of the sidebar: the white line icons of the top items and the delegate that adds the
// expand chevron.

#include <QIcon>
#include <QStyledItemDelegate>

// A white 20 x 20 line icon for a top item's text (a small circle for unknown texts).
QIcon sidebar_icon(const QString& text);
// The texts that have an icon of their own.
QStringList sidebar_icon_texts();

class MenuDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
