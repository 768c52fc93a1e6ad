/*
 * Builds the reimbursement-report editor and keeps its two tables in step with m_form, the
 * ReportForm that holds every row. The constructor lays out the widgets and loads a stored report
 * when it is given an id; fill_table then draws each side from m_form. The clerk's edits flow back
 * through cell_changed, which writes the cell into the matching row. For amounts it also reruns
 * recalculate and refreshes only the calculated rows through show_calculated. The m_filling flag
 * is shared by these methods to tell the program's own cell writes from the clerk's, and
 * take_names copies the four line edits into m_form before save or export read it.
 */
#include "finance/report_edit_dialog.h"

#include "core/config_store.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "finance/report_export.h"
#include "finance/report_store.h"
#include "platform/open_with_desktop.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Defaults to showing the folder on the desktop; export_report_with_prompts ignores the bool it
// returns.
std::function<bool(const QString&)> ReportEditDialog::open_folder = open_with_desktop;

namespace {
// Column indices of both tables; fill_table builds each row's texts in this order, so text index c
// is table column c.
enum Column { NUMBER, ITEM, AMOUNT, RECEIPTS };
// Drawn only on calculated rows, and only by fill_table.
const QColor CALCULATED_BACKGROUND(QStringLiteral("#fff3e0"));
// Foreground of amounts that report_amount_readable rejects.
const QColor UNREADABLE_TEXT(QStringLiteral("#dc2626"));

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The object name carries the style name given by the caller. Turning autoDefault off keeps Enter,
// pressed while typing in a cell or line edit, from clicking one of these buttons.
QPushButton* make_button(const QString& text, const QString& style, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(style);
    b->setAutoDefault(false);
    return b;
}

// Falls back from sys_name to village_name to a fixed title, both trimmed; a found name gets the
// suffix, so a blank sys_name and a village_name "X村" give "X村财务报帐单".
QString report_heading() {
    QString name = get_sys_config(QStringLiteral("sys_name")).value_or(QString()).trimmed();
    if (name.isEmpty())
        name = get_sys_config(QStringLiteral("village_name")).value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("村财务报帐单") : name + QStringLiteral("财务报帐单");
}

// Marks an amount that is no number: it counts as 0, and the clerk should see that.
void mark_amount(QTableWidgetItem* cell) {
    // Blank text counts as readable, so only a typed non-number turns red. Brush and tooltip are
    // reset when readable, so a corrected cell loses the mark.
    const bool readable = report_amount_readable(cell->text());
    cell->setForeground(readable ? QBrush() : QBrush(UNREADABLE_TEXT));
    cell->setToolTip(readable ? QString() : QStringLiteral("无法识别的金额，按0计算"));
}
}  // namespace

void export_report_with_prompts(QWidget* parent, const ReportForm& form) {
    const QString path =
        prompts().save_file_name(parent, QStringLiteral("导出报账单"), REPORT_TEMPLATE_NAME,
                                 QStringLiteral("Excel文件 (*.xlsx)"));
    // An empty path means the save dialog was cancelled: nothing is written, logged or opened.
    if (path.isEmpty()) return;
    const OpResult result = export_report(form, report_template_path(), path);
    if (!result.ok) {
        prompts().critical(parent, QStringLiteral("错误"),
                           QStringLiteral("导出失败：") + result.message);
        return;
    }
    // Logging, the success message and opening the folder happen only after export_report reports
    // ok; the folder opened is the target's, not the template's.
    add_log(CURRENT_USER.get(), QStringLiteral("导出"), QStringLiteral("导出报账单：") + path);
    prompts().information(parent, QStringLiteral("成功"),
                          QStringLiteral("报账单已导出到：") + path);
    ReportEditDialog::open_folder(QFileInfo(path).absolutePath());
}

// m_form starts as default_report_form, so a new report shows the standard rows with zero totals
// already worked out; a stored report replaces it only when load_report finds it.
ReportEditDialog::ReportEditDialog(std::optional<qint64> report_id, QWidget* parent)
    : QDialog(parent), m_report_id(report_id), m_form(default_report_form()) {
    setObjectName(QStringLiteral("reportEditDialog"));
    setWindowTitle(QStringLiteral("报账单编辑"));
    resize(1200, 820);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(report_heading(), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* date_line = new QHBoxLayout();
    date_line->addWidget(new QLabel(QStringLiteral("乡镇代理中心盖章："), this));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("date_edit"));
    m_date->setPlaceholderText(QStringLiteral("年 月 日"));
    m_date->setMaximumWidth(200);
    date_line->addWidget(m_date);
    date_line->addStretch();
    date_line->addWidget(new QLabel(QStringLiteral("单位：元"), this));
    layout->addLayout(date_line);

    auto* sides = new QHBoxLayout();
    // One loop builds both sides; side is captured by value in each lambda, so the itemChanged and
    // button handlers know which table fired.
    for (const ReportSide side : {ReportSide::INCOME, ReportSide::EXPENSE}) {
        const bool income = side == ReportSide::INCOME;
        auto* column = new QVBoxLayout();
        auto* title =
            new QLabel(income ? QStringLiteral("收入部分") : QStringLiteral("支出部分"), this);
        title->setObjectName(QStringLiteral("sectionTitle"));
        column->addWidget(title);
        auto* table = new QTableWidget(0, 4, this);
        table->setObjectName(income ? QStringLiteral("income_table")
                                    : QStringLiteral("expense_table"));
        table->setHorizontalHeaderLabels({QStringLiteral("行次"), QStringLiteral("项目"),
                                          QStringLiteral("金额"), QStringLiteral("单据张数")});
        table->verticalHeader()->hide();
        table->verticalHeader()->setDefaultSectionSize(30);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->horizontalHeader()->setSectionResizeMode(ITEM, QHeaderView::Stretch);
        table->setColumnWidth(NUMBER, 48);
        table->setColumnWidth(AMOUNT, 120);
        table->setColumnWidth(RECEIPTS, 80);
        (income ? m_income : m_expense) = table;
        connect(table, &QTableWidget::itemChanged, this,
                [this, side](QTableWidgetItem* item) { cell_changed(side, item); });
        column->addWidget(table, 1);
        auto* row_buttons = new QHBoxLayout();
        auto* add =
            make_button(income ? QStringLiteral("➕ 新增收入行") : QStringLiteral("➕ 新增支出行"),
                        QStringLiteral("btnSuccess"), this);
        auto* remove = make_button(income ? QStringLiteral("🗑️ 删除选中收入行")
                                          : QStringLiteral("🗑️ 删除选中支出行"),
                                   QStringLiteral("btnDanger"), this);
        connect(add, &QPushButton::clicked, this, [this, side] { add_row(side); });
        connect(remove, &QPushButton::clicked, this, [this, side] { delete_row(side); });
        row_buttons->addWidget(add);
        row_buttons->addWidget(remove);
        row_buttons->addStretch();
        column->addLayout(row_buttons);
        sides->addLayout(column, 1);
    }
    layout->addLayout(sides, 1);

    auto* names = new QHBoxLayout();
    // Holds pointers to the member pointers so the loop can set m_auditor, m_reporter and
    // m_cashier; name_boxes and box_names must stay in the same order.
    const QList<std::pair<QString, QLineEdit**>> name_boxes{
        {QStringLiteral("审核会计："), &m_auditor},
        {QStringLiteral("村报帐员："), &m_reporter},
        {QStringLiteral("出纳会计："), &m_cashier}};
    const QStringList box_names{QStringLiteral("auditor_edit"), QStringLiteral("reporter_edit"),
                                QStringLiteral("cashier_edit")};
    for (int i = 0; i < name_boxes.size(); ++i) {
        names->addWidget(new QLabel(name_boxes.at(i).first, this));
        auto* box = new QLineEdit(this);
        box->setObjectName(box_names.at(i));
        *name_boxes.at(i).second = box;
        names->addWidget(box);
        names->addSpacing(12);
    }
    layout->addLayout(names);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* save_button = make_button(QStringLiteral("保存"), QStringLiteral("btnSuccess"), this);
    auto* export_button =
        make_button(QStringLiteral("导出Excel"), QStringLiteral("btnWarning"), this);
    auto* close_button = make_button(QStringLiteral("关闭"), QStringLiteral("btnDefault"), this);
    connect(save_button, &QPushButton::clicked, this, &ReportEditDialog::save);
    connect(export_button, &QPushButton::clicked, this, &ReportEditDialog::export_excel);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(save_button);
    buttons->addWidget(export_button);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);

    // Without an id the line edits stay empty and the form stays default. Here problems collects
    // the parts load_report could not read, a missing report, or an exception from the database.
    // Any of them gives one console line and one warning, but the dialog still opens with whatever
    // m_form holds, stored or default.
    if (report_id) {
        QStringList problems;
        try {
            auto conn = open_db();
            if (auto stored = load_report(*conn, *report_id, &problems))
                m_form = *stored;
            else
                problems << QStringLiteral("未找到该报账单");
        } catch (const std::exception& e) {
            problems << error_text(e);
        }
        if (!problems.isEmpty()) {
            console_print(QStringLiteral("加载报账单数据失败: ") +
                          problems.join(QStringLiteral("；")));
            prompts().warning(this, QStringLiteral("提示"),
                              QStringLiteral("报账单数据有误，以下内容未能读取：\n") +
                                  problems.join(QLatin1Char('\n')));
        }
        m_date->setText(m_form.report_date);
        m_auditor->setText(m_form.auditor);
        m_reporter->setText(m_form.reporter);
        m_cashier->setText(m_form.cashier);
    }
    // Runs after loading so both tables show the stored rows when there are any.
    fill_table(ReportSide::INCOME);
    fill_table(ReportSide::EXPENSE);
}

// Replaces every cell of one side with fresh items from m_form. m_filling stays raised throughout
// so the itemChanged signals of setItem and mark_amount do not reach cell_changed and write back
// into m_form. The row number is r + 1 each time, so numbers follow inserted and deleted rows.
// Calculated rows get blank receipts, no editable cell, bold text and the tint; entry rows are
// editable except the number column.
void ReportEditDialog::fill_table(ReportSide side) {
    QTableWidget* table = this->table(side);
    const QVector<ReportRow>& rows = m_form.rows(side);
    m_filling = true;
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ReportRow& row = rows.at(r);
        const QStringList texts{QString::number(r + 1), row.item, row.amount,
                                row.calculated() ? QString() : row.receipts};
        for (int c = 0; c < texts.size(); ++c) {
            auto* cell = new QTableWidgetItem(texts.at(c));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (!row.calculated() && c != NUMBER) flags |= Qt::ItemIsEditable;
            cell->setFlags(flags);
            if (c == NUMBER) cell->setTextAlignment(Qt::AlignCenter);
            if (c == AMOUNT) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.calculated()) {
                cell->setBackground(CALCULATED_BACKGROUND);
                QFont bold = cell->font();
                bold.setBold(true);
                cell->setFont(bold);
            }
            table->setItem(r, c, cell);
            // Calculated amounts come from plain_cents and are never marked.
            if (c == AMOUNT && !row.calculated()) mark_amount(cell);
        }
    }
    m_filling = false;
}

// Rewrites only the amount text of calculated rows, so the entry cells, the selection and the cell
// being edited stay as they are. The row-count bound keeps item() from being asked for a row the
// table lacks.
void ReportEditDialog::show_calculated(ReportSide side) {
    QTableWidget* table = this->table(side);
    const QVector<ReportRow>& rows = m_form.rows(side);
    m_filling = true;
    for (int r = 0; r < rows.size() && r < table->rowCount(); ++r)
        if (rows.at(r).calculated()) table->item(r, AMOUNT)->setText(rows.at(r).amount);
    m_filling = false;
}

// Skips writes made while m_filling is raised and rows that are out of range or calculated. NUMBER
// edits cannot come from the clerk, since that column is never editable.
void ReportEditDialog::cell_changed(ReportSide side, QTableWidgetItem* item) {
    if (m_filling) return;
    QVector<ReportRow>& rows = m_form.rows(side);
    const int r = item->row();
    if (r < 0 || r >= rows.size() || rows.at(r).calculated()) return;
    switch (item->column()) {
        case ITEM:
            rows[r].item = item->text();
            break;
        case RECEIPTS:
            rows[r].receipts = item->text();
            break;
        case AMOUNT:
            // The raw text is stored, not the parsed cents, so an unreadable entry stays visible
            // and counts as 0. mark_amount changes the item, which emits itemChanged again, hence
            // the raised flag around it. Both sides are refreshed because an income amount also
            // moves 三、本期银行存款余额 on the expense table.
            rows[r].amount = item->text();
            m_filling = true;
            mark_amount(item);
            m_filling = false;
            recalculate(m_form);
            show_calculated(ReportSide::INCOME);
            show_calculated(ReportSide::EXPENSE);
            break;
        default:
            break;
    }
}

// add_report_row inserts after the last entry row of the selected row's group and returns its
// index, or -1 with a refusal. Only this side is redrawn: the new row has an empty amount, so no
// total elsewhere changes. The new row's item cell is then made current for naming.
void ReportEditDialog::add_row(ReportSide side) {
    QTableWidget* table = this->table(side);
    QString refusal;
    const int added = add_report_row(m_form.rows(side), table->currentRow(), &refusal);
    if (added < 0) {
        prompts().warning(this, QStringLiteral("提示"), refusal);
        return;
    }
    recalculate(m_form);
    fill_table(side);
    table->setCurrentCell(added, ITEM);
    table->scrollToItem(table->item(added, ITEM));
}

// The refusal check runs before the confirmation, so a calculated row or an empty selection is
// never asked about.
void ReportEditDialog::delete_row(ReportSide side) {
    QTableWidget* table = this->table(side);
    const int current = table->currentRow();
    QString refusal;
    if (!can_delete_report_row(m_form.rows(side), current, &refusal)) {
        prompts().warning(this, QStringLiteral("提示"), refusal);
        return;
    }
    if (!prompts().question(this, QStringLiteral("确认"), QStringLiteral("确定要删除这一行吗？")))
        return;
    m_form.rows(side).removeAt(current);
    recalculate(m_form);
    fill_table(side);
    // Removing an amount can change totals on the other side (an income row moves the bank balance
    // on the expense side), so that side's calculated rows are refreshed too.
    show_calculated(side == ReportSide::INCOME ? ReportSide::EXPENSE : ReportSide::INCOME);
}

// The line edits are not connected to m_form, so this must run before save and export read it;
// values are stored trimmed.
void ReportEditDialog::take_names() {
    m_form.report_date = m_date->text().trimmed();
    m_form.auditor = m_auditor->text().trimmed();
    m_form.reporter = m_reporter->text().trimmed();
    m_form.cashier = m_cashier->text().trimmed();
}

void ReportEditDialog::save() {
    take_names();
    // Read before save_report replaces m_report_id with the returned id, so the first save of a
    // new report logs 新增 and later saves log 编辑. When save_report throws, the id stays unchanged
    // and nothing is logged.
    const bool editing = m_report_id.has_value();
    try {
        auto conn = open_db();
        m_report_id = save_report(*conn, m_report_id, m_form);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("保存报账单失败: ") + error_text(e));
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("保存失败：") + error_text(e));
        return;
    }
    add_log(CURRENT_USER.get(), editing ? QStringLiteral("编辑") : QStringLiteral("新增"),
            (editing ? QStringLiteral("编辑报账单：") : QStringLiteral("新增报账单：")) +
                m_form.report_date);
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("报账单保存成功！"));
}

// Exports the form in memory, unsaved edits included; exporting does not save.
void ReportEditDialog::export_excel() {
    take_names();
    export_report_with_prompts(this, m_form);
}
