/*
 * Builds the small read-only tables and labels used by the residents area's dialogs.
 * make_list_table sets up selection and editing, and make_record_table fills it from string rows
 * and fixes its height. The label helpers only set the object names that the style sheet matches.
 * moved_out_detail_columns supplies the label/column pairs for showing a moved-out child's record.
 */
#include "residents/record_tables.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>

QTableWidget* make_list_table(QWidget* parent, const QString& object_name,
                              const QStringList& headers) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(object_name);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    return table;
}

QTableWidget* make_record_table(QWidget* parent, const QString& object_name,
                                const QStringList& headers, const QList<QStringList>& rows) {
    QTableWidget* table = make_list_table(parent, object_name, headers);
    table->setRowCount(int(rows.size()));
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c) {
            // value(c) gives an empty cell when a row has fewer entries than headers; entries
            // beyond the header count are ignored.
            auto* item = new QTableWidgetItem(rows.at(r).value(c));
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, c, item);
        }
    // Fixed heights: the style sheet pads headers and rows, so size hints taken before it
    // applies come out short; up to eight rows show without scrolling the table.
    const int header = 36, row_height = 30;
    table->horizontalHeader()->setFixedHeight(header);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(row_height);
    // Example: 3 rows give 36 + 3*30 + 4 plus twice the frame width. Zero rows still reserve one
    // row's height, and 20 rows are capped at eight and scroll.
    const int shown = std::clamp(int(rows.size()), 1, 8);
    table->setFixedHeight(header + shown * row_height + 2 * table->frameWidth() + 4);
    return table;
}

QLabel* make_section_heading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionTitle"));
    return label;
}

QLabel* make_hint_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("hintText"));
    label->setWordWrap(true);
    return label;
}

const QList<ModuleColumn>& moved_out_detail_columns() {
    // Built once on the first call and returned by reference, so every caller shares the same
    // list.
    static const QList<ModuleColumn> columns = {
        {QStringLiteral("姓名"), QStringLiteral("name")},
        {QStringLiteral("性别"), QStringLiteral("gender")},
        {QStringLiteral("联系电话"), QStringLiteral("phone")},
        {QStringLiteral("现住址"), QStringLiteral("current_address")},
        {QStringLiteral("关联户主"), QStringLiteral("household_name")},
        {QStringLiteral("与户主关系"), QStringLiteral("relation")}};
    return columns;
}
