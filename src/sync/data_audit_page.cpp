/*
 * Builds the administrator's audit page and its detail dialog on top of the audit functions. The
 * page lists pending_data rows filtered by the status box. Each action reads its ids back from the
 * table cells, calls the approve or reject function, and then reloads the whole list.
 * Double-clicking opens the detail dialog through m_detail_runner, whose result code chooses
 * approve, reject or nothing; the chosen action then works on the table's current row. Every
 * status test on the page compares the cell's displayed text, so it relies on the wording of
 * audit_status_text.
 */
#include "sync/data_audit_page.h"

#include "ui/prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Must match the header labels and the cells list in load_audit_list. ColConflict is last, which
// the resize loop relies on.
enum Column { ColId, ColTable, ColUser, ColTime, ColStatus, ColConflict };

QPushButton* make_button(const QString& text, const QString& object_name, const QString& style) {
    auto* button = new QPushButton(text);
    button->setObjectName(object_name);
    // An empty style sets no styleClass property at all.
    if (!style.isEmpty()) button->setProperty("styleClass", style);
    return button;
}
}  // namespace

PendingDetailDialog::PendingDetailDialog(const PendingEntry& entry, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("数据详情 - %1（%2）")
                       .arg(entry.table_name, audit_action_text(entry.action, true)));
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("审核ID："), new QLabel(QString::number(entry.id)));
    form->addRow(QStringLiteral("目标表："), new QLabel(entry.table_name));
    form->addRow(QStringLiteral("操作类型："), new QLabel(audit_action_text(entry.action, true)));
    form->addRow(QStringLiteral("提交人："), new QLabel(entry.submit_user));
    form->addRow(QStringLiteral("提交时间："), new QLabel(entry.submit_time));
    // The conflict row appears only when the entry has conflict text.
    if (!entry.conflict_info.isEmpty()) {
        auto* conflict = new QLabel(entry.conflict_info);
        conflict->setObjectName(QStringLiteral("conflictInfo"));
        conflict->setWordWrap(true);
        conflict->setStyleSheet(QStringLiteral("color:#c0392b;font-weight:bold;"));
        form->addRow(QStringLiteral("冲突说明："), conflict);
    }
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("数据内容：")));
    const QList<AuditField> fields = pending_detail_fields(entry);
    auto* table = new QTableWidget(fields.size(), 2);
    table->setObjectName(QStringLiteral("detailTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("字段名"), QStringLiteral("字段值")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < fields.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(fields[i].label));
        auto* value = new QTableWidgetItem(fields[i].value);
        // The column may cut off a long value; the tool tip shows it in full.
        value->setToolTip(fields[i].value);
        table->setItem(i, 1, value);
    }
    table->resizeColumnToContents(0);
    layout->addWidget(table, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* approve =
        make_button(QStringLiteral("审核通过"), QStringLiteral("btnSuccess"), QString());
    auto* reject = make_button(QStringLiteral("拒绝"), QStringLiteral("btnDanger"), QString());
    auto* close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("detailClose"));
    buttons->addWidget(approve);
    buttons->addWidget(reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Each button ends the dialog with its own code, and view_pending_detail reads that code from
    // the runner's return value.
    connect(approve, &QPushButton::clicked, this, [this] { done(Approve); });
    connect(reject, &QPushButton::clicked, this, [this] { done(Reject); });
    connect(close, &QPushButton::clicked, this, [this] { done(Closed); });
}

DataAuditPage::DataAuditPage(const QString& user_name, QWidget* parent)
    : QWidget(parent), m_user_name(user_name) {
    setObjectName(QStringLiteral("dataAuditPage"));
    // The default runner shows the dialog modally. set_detail_runner can replace it, so the
    // outcome can be chosen without showing the dialog.
    m_detail_runner = [](PendingDetailDialog& dialog) { return dialog.exec(); };
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("数据审核"));
    title->setObjectName(QStringLiteral("pageTitle"));
    auto* subtitle = new QLabel(QStringLiteral("审核子账号提交的疑似重复数据"));
    subtitle->setObjectName(QStringLiteral("hintText"));
    outer->addWidget(title);
    outer->addWidget(subtitle);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("状态：")));
    m_status = new QComboBox;
    m_status->setObjectName(QStringLiteral("auditStatus"));
    m_status->addItems({QStringLiteral("待审核"), QStringLiteral("已通过"),
                        QStringLiteral("已拒绝"), QStringLiteral("全部")});
    bar->addWidget(m_status);
    auto* refresh = new QPushButton(QStringLiteral("刷新"));
    refresh->setObjectName(QStringLiteral("auditRefresh"));
    bar->addWidget(refresh);
    bar->addStretch();
    auto* approve = new QPushButton(QStringLiteral("审核通过"));
    approve->setObjectName(QStringLiteral("btnSuccess"));
    auto* reject = new QPushButton(QStringLiteral("拒绝"));
    reject->setObjectName(QStringLiteral("btnDanger"));
    auto* batch_approve = new QPushButton(QStringLiteral("批量通过"));
    batch_approve->setObjectName(QStringLiteral("auditBatchApprove"));
    auto* batch_reject = new QPushButton(QStringLiteral("批量拒绝"));
    batch_reject->setObjectName(QStringLiteral("auditBatchReject"));
    for (QPushButton* button : {approve, reject, batch_approve, batch_reject})
        bar->addWidget(button);
    layout->addLayout(bar);

    m_table = new QTableWidget(0, 6);
    m_table->setObjectName(QStringLiteral("auditTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("目标表"),
                                        QStringLiteral("提交人"), QStringLiteral("提交时间"),
                                        QStringLiteral("状态"), QStringLiteral("冲突说明")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAlternatingRowColors(true);
    layout->addWidget(m_table, 1);
    outer->addWidget(card, 1);

    // Changing the status box reloads the list with the new filter. The load below runs once at
    // construction, with the first item "待审核" selected, so the page opens showing pending entries.
    connect(m_status, &QComboBox::currentIndexChanged, this, &DataAuditPage::load_audit_list);
    connect(refresh, &QPushButton::clicked, this, &DataAuditPage::load_audit_list);
    connect(approve, &QPushButton::clicked, this, &DataAuditPage::approve_pending);
    connect(reject, &QPushButton::clicked, this, &DataAuditPage::reject_pending);
    connect(batch_approve, &QPushButton::clicked, this, &DataAuditPage::batch_approve_pending);
    connect(batch_reject, &QPushButton::clicked, this, &DataAuditPage::batch_reject_pending);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &DataAuditPage::view_pending_detail);
    load_audit_list();
}

void DataAuditPage::set_detail_runner(std::function<int(PendingDetailDialog&)> runner) {
    m_detail_runner = std::move(runner);
}

void DataAuditPage::load_audit_list() {
    const QList<PendingEntry> entries =
        list_pending_entries(audit_status_for_choice(m_status->currentText()));
    // Setting zero rows first discards the old items before the new row count is set.
    m_table->setRowCount(0);
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const PendingEntry& entry = entries[row];
        const QStringList cells = {
            QString::number(entry.id),
            QStringLiteral("%1(%2)").arg(entry.table_name, audit_action_text(entry.action, false)),
            entry.submit_user,
            entry.submit_time,
            audit_status_text(entry.status),
            entry.conflict_info};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == ColConflict) item->setToolTip(entry.conflict_info);
            m_table->setItem(row, column, item);
        }
    }
    // Every column except the last is sized to its contents, while the conflict column stretches
    // to fill the rest.
    for (int column = ColId; column < ColConflict; ++column)
        m_table->resizeColumnToContents(column);
}

void DataAuditPage::view_pending_detail() {
    const int row = m_table->currentRow();
    if (row < 0 || !m_table->item(row, ColId)) return;
    // The entry is reloaded from the database, so the dialog shows its stored state even when the
    // list is stale.
    const auto entry = load_pending_entry(m_table->item(row, ColId)->text().toLongLong());
    if (!entry) return;
    PendingDetailDialog dialog(*entry, this);
    const int outcome = m_detail_runner(dialog);
    // Approve and Reject act on the current row, which is the one double-clicked, and still pass
    // through the status check in current_waiting_id. Closed, or any other code, does nothing.
    if (outcome == PendingDetailDialog::Approve)
        approve_pending();
    else if (outcome == PendingDetailDialog::Reject)
        reject_pending();
}

std::optional<qint64> DataAuditPage::current_waiting_id() {
    const int row = m_table->currentRow();
    if (row < 0 || !m_table->item(row, ColId)) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择一条待审核数据"));
        return std::nullopt;
    }
    // Only rows whose displayed status is pending pass here. The approval and rejection functions
    // check the stored status again.
    if (m_table->item(row, ColStatus)->text() != QStringLiteral("待审核")) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("只能审核待审核状态的数据"));
        return std::nullopt;
    }
    return m_table->item(row, ColId)->text().toLongLong();
}

QList<qint64> DataAuditPage::selected_waiting_ids() const {
    QList<qint64> ids;
    // Only fully selected rows count, and rows whose status is not pending are skipped without a
    // message.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        const int row = index.row();
        if (m_table->item(row, ColStatus)->text() == QStringLiteral("待审核"))
            ids << m_table->item(row, ColId)->text().toLongLong();
    }
    // Sorting means entries are processed in ascending id order, whatever order they were selected
    // in.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DataAuditPage::approve_pending() {
    const auto pid = current_waiting_id();
    if (!pid) return;
    const auto [ok, message] = helintong::_do_approve_single(*pid, m_user_name);
    // The list reloads whether or not approval succeeded, before the message is shown.
    load_audit_list();
    if (ok)
        prompts().information(this, QStringLiteral("成功"), message);
    else
        prompts().warning(this, QStringLiteral("失败"), message);
}

void DataAuditPage::reject_pending() {
    const auto pid = current_waiting_id();
    if (!pid) return;
    const auto reason =
        prompts().get_text(this, QStringLiteral("拒绝原因"), QStringLiteral("请输入拒绝原因："));
    // Cancelling the prompt does nothing. A blank reason is passed on unchanged here, unlike the
    // batch default below.
    if (!reason) return;
    helintong::_do_reject_single(*pid, *reason, m_user_name);
    load_audit_list();
}

void DataAuditPage::batch_approve_pending() {
    const QList<qint64> ids = selected_waiting_ids();
    if (ids.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("请先勾选待审核数据（复选框）"));
        return;
    }
    // Nothing is approved unless the question is confirmed.
    if (!prompts().question(this, QStringLiteral("批量审核"),
                            QStringLiteral("确定要批量通过 %1 条待审核数据吗？").arg(ids.size())))
        return;
    int succeeded = 0;
    QList<std::pair<qint64, QString>> failures;
    for (const qint64 id : ids) {
        // Each entry is approved in its own transaction, so one failure does not undo the others.
        // Failed ids are collected with their messages for the summary.
        const auto [ok, message] = helintong::_do_approve_single(id, m_user_name);
        if (ok)
            ++succeeded;
        else
            failures.append({id, message});
    }
    load_audit_list();
    const QString summary = batch_approve_summary(succeeded, failures);
    // Any failure turns the result into a warning instead of an information message.
    if (failures.isEmpty())
        prompts().information(this, QStringLiteral("成功"), summary);
    else
        prompts().warning(this, QStringLiteral("部分失败"), summary);
}

void DataAuditPage::batch_reject_pending() {
    const QList<qint64> ids = selected_waiting_ids();
    if (ids.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("请先勾选待审核数据（复选框）"));
        return;
    }
    const auto reason =
        prompts().get_text(this, QStringLiteral("批量拒绝原因"),
                           QStringLiteral("将拒绝 %1 条数据，请输入拒绝原因：").arg(ids.size()));
    if (!reason) return;
    // A blank or whitespace-only reason is replaced with a fixed text, while a non-blank reason is
    // kept untrimmed.
    const QString text = reason->trimmed().isEmpty() ? QStringLiteral("批量拒绝") : *reason;
    for (const qint64 id : ids) helintong::_do_reject_single(id, text, m_user_name);
    load_audit_list();
    prompts().information(this, QStringLiteral("成功"),
                          QStringLiteral("已批量拒绝 %1 条数据").arg(ids.size()));
}
