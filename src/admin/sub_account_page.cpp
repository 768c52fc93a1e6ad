/*
 * Lists the sub-accounts in a table and runs the page's actions on them. Each action reads the id
 * and name of the selected row through selected(), calls the matching function from sub_accounts,
 * and passes its UiResult to report(), which shows the message and reloads the table on success.
 * The online column is read from running_server_online_users each time the list loads and does not
 * update between loads. The operator name comes from the session or from CURRENT_USER.
 */
#include "admin/sub_account_page.h"

#include "admin/sub_account_dialog.h"
#include "admin/sub_accounts.h"
#include "core/current_user.h"
#include "sync/sync_server.h"
#include "ui/app_context.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QStringList HEADERS = {QStringLiteral("ID"),       QStringLiteral("用户名"),
                             QStringLiteral("角色"),     QStringLiteral("状态"),
                             QStringLiteral("在线状态"), QStringLiteral("授权模块数")};
// toggle_clicked reads the state back from this column, so its text must stay the same "启用" that
// load_sub_accounts writes.
constexpr int STATE_COLUMN = 3;

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}
}  // namespace

SubAccountPage::SubAccountPage(QWidget* parent, AppContext* context)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("subAccountPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(text_label(QStringLiteral("子账号管理"), QStringLiteral("pageTitle"), this));
    layout->addWidget(text_label(QStringLiteral("管理子账号并分配可访问的功能模块"),
                                 QStringLiteral("hintText"), this));

    QVBoxLayout* actions_layout = nullptr;
    QFrame* actions = card_frame(this, &actions_layout);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QPushButton* add =
        page_button(QStringLiteral("新增子账号"), QStringLiteral("btnSuccess"), actions);
    QPushButton* edit =
        page_button(QStringLiteral("编辑权限"), QStringLiteral("btnDefault"), actions);
    QPushButton* toggle =
        page_button(QStringLiteral("启用/禁用"), QStringLiteral("btnWarning"), actions);
    QPushButton* remove = page_button(QStringLiteral("删除"), QStringLiteral("btnDanger"), actions);
    QPushButton* reload =
        page_button(QStringLiteral("刷新"), QStringLiteral("btnDefault"), actions);
    for (QPushButton* button : {add, edit, toggle, remove}) row->addWidget(button);
    row->addStretch();
    row->addWidget(reload);
    actions_layout->addLayout(row);
    layout->addWidget(actions);

    QVBoxLayout* list_layout = nullptr;
    QFrame* list = card_frame(this, &list_layout);
    table = list_table(HEADERS, QStringLiteral("subAccountTable"), list);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    list_layout->addWidget(table);
    layout->addWidget(list, 1);

    connect(add, &QPushButton::clicked, this, &SubAccountPage::add_sub_account_clicked);
    connect(edit, &QPushButton::clicked, this, &SubAccountPage::edit_clicked);
    connect(toggle, &QPushButton::clicked, this, &SubAccountPage::toggle_clicked);
    connect(remove, &QPushButton::clicked, this, &SubAccountPage::delete_clicked);
    connect(reload, &QPushButton::clicked, this, &SubAccountPage::load_sub_accounts);
    load_sub_accounts();
}

QString SubAccountPage::op_user() const {
    return m_context ? m_context->session().user : CURRENT_USER.get();
}

void SubAccountPage::load_sub_accounts() {
    const QList<AccountRow> accounts = list_accounts(true);
    // Online only while the sync server of this PC runs and heard from the account lately.
    const QMap<QString, QString> online = running_server_online_users();
    // Setting the row count to zero first drops every old item, so no stale cell survives when the
    // list changes size.
    table->setRowCount(0);
    table->setRowCount(accounts.size());
    for (int r = 0; r < accounts.size(); ++r) {
        const AccountRow& account = accounts.at(r);
        table->setItem(r, 0, cell(QString::number(account.id)));
        table->setItem(r, 1, cell(account.username));
        table->setItem(r, 2, cell(QStringLiteral("子账号")));
        table->setItem(r, STATE_COLUMN,
                       cell(account.active ? QStringLiteral("启用") : QStringLiteral("禁用")));
        // Presence is matched by username against the keys of the server's online map.
        const bool is_online = online.contains(account.username);
        QTableWidgetItem* presence =
            cell(is_online ? QStringLiteral("● 在线") : QStringLiteral("○ 离线"));
        presence->setForeground(
            QColor(is_online ? QStringLiteral("#67c23a") : QStringLiteral("#909399")));
        table->setItem(r, 4, presence);
        table->setItem(r, 5, cell(QString::number(account.modules.size())));
    }
}

bool SubAccountPage::selected(qint64* id, QString* name) {
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择一个子账号"));
        return false;
    }
    // The table allows a single selection, so the first selected row is the only one.
    const int row = rows.first().row();
    *id = table->item(row, 0)->text().toLongLong();
    *name = table->item(row, 1)->text();
    return true;
}

void SubAccountPage::report(const UiResult& result) {
    prompts().show(this, result.message);
    if (result.ok) load_sub_accounts();
}

void SubAccountPage::add_sub_account_clicked() {
    SubAccountDialog dialog(QString(), QStringList(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Without a context the new account's parent id is 0.
    const qint64 parent_id = m_context ? m_context->session().user_id : 0;
    report(::add_sub_account(dialog.username(), dialog.password(), dialog.checked_modules(),
                             parent_id, op_user()));
}

void SubAccountPage::edit_clicked() {
    qint64 id = 0;
    QString name;
    if (!selected(&id, &name)) return;
    // The module list is re-read from the database by name because the table shows only its count.
    // If the account is not found, the dialog opens with no box ticked, and saving would then
    // store an empty list, since checked_modules always yields a list.
    const std::optional<AccountRow> account = find_account(name);
    SubAccountDialog dialog(name, account ? account->modules : QStringList(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    report(edit_sub_account(id, dialog.checked_modules(), dialog.password(), op_user()));
}

void SubAccountPage::toggle_clicked() {
    qint64 id = 0;
    QString name;
    if (!selected(&id, &name)) return;
    // The opposite of the state the row shows.
    const int row = table->selectionModel()->selectedRows().first().row();
    // The new state is the opposite of what the row shows: a row showing "禁用" gives shown_active
    // false and requests active=true. A stale table therefore toggles relative to the shown state,
    // not the stored one.
    const bool shown_active = table->item(row, STATE_COLUMN)->text() == QStringLiteral("启用");
    report(set_sub_account_active(id, !shown_active, op_user()));
}

void SubAccountPage::delete_clicked() {
    qint64 id = 0;
    QString name;
    if (!selected(&id, &name)) return;
    // Declining the question leaves the account untouched, and no message is shown.
    if (!prompts().question(this, QStringLiteral("确认"),
                            QStringLiteral("确定删除子账号「") + name + QStringLiteral("」？")))
        return;
    report(delete_sub_account(id, op_user()));
}
