/*
 * Factory functions for page widgets. Each creates its widget under the given parent, which then
 * owns it, and sets an object name for the style sheet to select; none of them sets colours
 * itself. card() builds on card_frame() and text_label(), and page_header() builds on
 * text_label().
 */
#include "ui/page_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QLabel* text_label(const QString& text, const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    return label;
}

QPushButton* page_button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame* card_frame(QWidget* parent, QVBoxLayout** layout) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 18, 24, 18);
    inner->setSpacing(10);
    // `layout` may be null when the caller only wants the frame.
    if (layout) *layout = inner;
    return frame;
}

QFrame* card(QWidget* parent, const QString& title, const QString& hint,
             const QList<QPushButton*>& buttons) {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card_frame(parent, &layout);
    // An empty title or hint adds no label, so no blank row takes up spacing.
    if (!title.isEmpty())
        layout->addWidget(text_label(title, QStringLiteral("sectionTitle"), frame));
    if (!hint.isEmpty()) layout->addWidget(text_label(hint, QStringLiteral("hintText"), frame));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (QPushButton* button : buttons) {
        // Buttons created elsewhere are moved to the card, which then owns them.
        button->setParent(frame);
        row->addWidget(button);
    }
    // The trailing stretch keeps the buttons together at the left.
    row->addStretch();
    layout->addLayout(row);
    return frame;
}

QFrame* page_header(const QString& title, const QString& hint, QWidget* parent) {
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("pageHeader"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(4);
    layout->addWidget(text_label(title, QStringLiteral("pageTitle"), header));
    // Unlike card(), this always adds both labels, even when the hint is empty.
    layout->addWidget(text_label(hint, QStringLiteral("hintText"), header));
    return header;
}

QTableWidget* list_table(const QStringList& headers, const QString& object_name, QWidget* parent) {
    // The table starts with no rows, and its column count comes from the headers.
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(object_name);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    return table;
}
