#include "admin/operation_log_page.h"

#include "admin/operation_log.h"
#include "ui/page_parts.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Room on each side of a cell's text.
constexpr int CELL_PADDING = 12;
}  // namespace

OperationLogPage::OperationLogPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("operationLogPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(
        text_label(QStringLiteral("操作日志查询"), QStringLiteral("pageTitle"), this));
    layout->addWidget(
        text_label(QStringLiteral("系统操作记录审计"), QStringLiteral("hintText"), this));

    QVBoxLayout* card_layout = nullptr;
    QFrame* card = card_frame(this, &card_layout);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* reload = page_button(QStringLiteral("刷新"), QStringLiteral("btnDefault"), card);
    row->addWidget(reload);
    card_layout->addLayout(row);
    table = new QTableWidget(0, log_headers().size(), card);
    table->setObjectName(QStringLiteral("logTable"));
    table->setHorizontalHeaderLabels(log_headers());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    // The description takes what the other columns leave, so that it is read whole; the others
    // are as wide as their texts (fit_columns).
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    card_layout->addWidget(table);
    layout->addWidget(card, 1);

    connect(reload, &QPushButton::clicked, this, &OperationLogPage::load_logs);
    load_logs();
}

void OperationLogPage::load_logs() {
    const QList<LogRow> rows = recent_logs(LOG_PAGE_ROWS);
    table->setUpdatesEnabled(false);
    table->setRowCount(0);
    table->setRowCount(rows.size());
    // Measured once here from the texts: the header's own sizing to contents asks the style
    // sheet for every cell's size at each layout, which cost most of the page's first showing.
    const QFontMetrics metrics(table->font());
    QList<int> widths;
    for (const QString& header : log_headers()) widths << metrics.horizontalAdvance(header);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList fields = log_fields(rows.at(r));
        for (int c = 0; c < fields.size(); ++c) {
            auto* item = new QTableWidgetItem(fields.at(c));
            item->setTextAlignment(Qt::AlignCenter);
            item->setToolTip(fields.at(c));
            table->setItem(r, c, item);
            if (c < widths.size())
                widths[c] = std::max(widths.at(c), metrics.horizontalAdvance(fields.at(c)));
        }
    }
    for (int c = 0; c < widths.size(); ++c)
        if (c != 3) table->setColumnWidth(c, widths.at(c) + 2 * CELL_PADDING);
    table->setUpdatesEnabled(true);
}
