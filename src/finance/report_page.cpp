/*
 * Shows the stored reports as a read-only six-column table and drives the four toolbar actions on
 * it. load_data fills m_reports from list_reports and rebuilds the table from it, so table row r
 * stands for m_reports[r], and every action that needs a report reads its id from that vector
 * through selected_id. The constructor, the editor and a deletion all end by reloading, so the
 * list follows the database after each change. Database errors become a console line when loading
 * and a critical prompt when deleting or exporting.
 */
#include "finance/report_page.h"

#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "finance/money.h"
#include "finance/report_edit_dialog.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <tuple>

namespace {
// Turns a caught exception's message, read as UTF-8, into the text used in prompts and console
// lines.
QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
}  // namespace

ReportPage::ReportPage(const QString& title, QWidget* parent, AppContext*) : QWidget(parent) {
    setObjectName(QStringLiteral("reportPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* heading = new QLabel(QStringLiteral("🧾 ") + title, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);

    auto* toolbar = new QHBoxLayout();
    // Each entry gives a button's text, its style object name and the slot its click runs; the
    // loop below builds the buttons in this order.
    const QList<std::tuple<QString, QString, void (ReportPage::*)()>> actions{
        {QStringLiteral("新增报账单"), QStringLiteral("btnSuccess"), &ReportPage::add_report},
        {QStringLiteral("编辑"), QStringLiteral("btnInfo"), &ReportPage::edit_report},
        {QStringLiteral("删除"), QStringLiteral("btnDanger"), &ReportPage::delete_report},
        {QStringLiteral("导出Excel"), QStringLiteral("btnWarning"), &ReportPage::export_excel}};
    for (const auto& [text, style, slot] : actions) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(style);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        toolbar->addWidget(b);
    }
    toolbar->addStretch();
    layout->addLayout(toolbar);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("reports_table"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("报账单日期"), QStringLiteral("收入合计"),
         QStringLiteral("支出合计"), QStringLiteral("银行存款余额"), QStringLiteral("创建时间")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; every change goes through the editor dialog.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(34);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // A double-click opens the editor for that row's report; the bounds check keeps the index
    // inside m_reports.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_reports.size()) open_editor(m_reports.at(row).id);
    });
    layout->addWidget(m_table, 1);
    load_data();
}

// On a database failure m_reports and the table keep their previous contents, and only a console
// line records the error.
void ReportPage::load_data() {
    try {
        auto conn = open_db();
        m_reports = list_reports(*conn);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("加载报账单列表失败: ") + error_text(e));
        return;
    }
    // Setting the row count first gives exactly one table row per summary; rows beyond the new
    // count are dropped.
    m_table->setRowCount(int(m_reports.size()));
    for (int r = 0; r < m_reports.size(); ++r) {
        const ReportSummary& report = m_reports.at(r);
        const QStringList cells{
            QString::number(report.id),         report.report_date,
            format_cents(report.income_cents),  format_cents(report.expense_cents),
            format_cents(report.balance_cents), report.created_at};
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QTableWidgetItem(cells.at(c));
            // Columns 2 to 4 are the three sums and are right-aligned like figures; ID, date and
            // creation time are centred.
            cell->setTextAlignment(c >= 2 && c <= 4 ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignCenter);
            m_table->setItem(r, c, cell);
        }
    }
}

std::optional<qint64> ReportPage::selected_id() {
    const int row = m_table->currentRow();
    // A current row alone is not enough: the selection must also be non-empty, so a remembered
    // current cell with a cleared selection still counts as nothing chosen.
    if (row < 0 || row >= m_reports.size() || m_table->selectionModel()->selectedRows().isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择一条报账单"));
        return std::nullopt;
    }
    return m_reports.at(row).id;
}

// exec blocks until the dialog closes; the list is reloaded whatever the outcome, since the dialog
// may have saved.
void ReportPage::open_editor(std::optional<qint64> id) {
    ReportEditDialog dialog(id, this);
    dialog.exec();
    load_data();
}

void ReportPage::add_report() {
    // nullopt tells the editor to start a new report.
    open_editor(std::nullopt);
}

void ReportPage::edit_report() {
    if (const auto id = selected_id()) open_editor(*id);
}

void ReportPage::delete_report() {
    const auto id = selected_id();
    if (!id) return;
    // Nothing is deleted unless the clerk confirms.
    if (!prompts().question(this, QStringLiteral("确认"),
                            QStringLiteral("确定要删除这条报账单吗？")))
        return;
    try {
        // The leading :: on the next line calls the store's free delete_report, not this slot of
        // the same name.
        auto conn = open_db();
        ::delete_report(*conn, *id);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("删除失败：") + error_text(e));
        return;
    }
    // The log line and the success prompt follow only a deletion that threw no error.
    add_log(CURRENT_USER.get(), QStringLiteral("删除"),
            QStringLiteral("删除报账单：ID %1").arg(*id));
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("删除成功"));
    load_data();
}

void ReportPage::export_excel() {
    const auto id = selected_id();
    if (!id) return;
    std::optional<ReportForm> form;
    QStringList problems;
    try {
        auto conn = open_db();
        // problems collects a line for each unreadable JSON column; load_report still builds a
        // form from what it could read.
        form = load_report(*conn, *id, &problems);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("导出失败：") + error_text(e));
        return;
    }
    // An empty result means no row has that id, for example when it was deleted after the list was
    // loaded.
    if (!form) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("导出失败：未找到该报账单"));
        return;
    }
    export_report_with_prompts(this, *form);
}
