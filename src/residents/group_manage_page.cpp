/*
 * Shows the village group page and its two dialogs. GroupManagePage reads the groups into m_groups
 * and a table whose rows line up with that list by index, and every toolbar and per-row action
 * turns a row index back into an entry of m_groups. Most actions end with refresh so member counts
 * and rows are read again. GroupEditDialog creates or updates one group, and GroupMemberDialog
 * lists one group's residents with detail and removal actions, reloading after each. Each database
 * step opens its own connection through open_db, reports exceptions through prompts and writes a
 * log row only after it succeeds.
 */
#include "residents/group_manage_page.h"

#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "office/csv_file.h"
#include "residents/record_tables.h"
#include "residents/resident_detail_dialog.h"
#include "ui/prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The exception text is taken as UTF-8 for the error prompts.
QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QPushButton* button(const QString& text, const QString& style, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    if (!style.isEmpty()) b->setObjectName(style);
    // Auto-default is off, so a focused button does not become the dialog's default button and
    // take the Enter key from the search box.
    b->setAutoDefault(false);
    return b;
}

QTableWidget* make_table(QWidget* parent, const QString& name, const QStringList& headers) {
    QTableWidget* table = make_list_table(parent, name, headers);
    // Rows 38 px high leave room for the 26 px buttons of the "操作" cell.
    table->verticalHeader()->setDefaultSectionSize(38);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The small buttons of a row's "操作" cell.
QWidget* row_actions(QWidget* parent, const QList<QPair<QString, std::function<void()>>>& actions) {
    auto* cell = new QWidget(parent);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    for (const auto& action : actions) {
        auto* b = new QPushButton(action.first, cell);
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 8px; font-size: 12px; }"));
        b->setFixedHeight(26);
        // The style follows the button's text: "删除" and "移出" get the danger style, every other
        // action the info style.
        if (action.first == QStringLiteral("删除") || action.first == QStringLiteral("移出"))
            b->setObjectName(QStringLiteral("btnDanger"));
        else
            b->setObjectName(QStringLiteral("btnInfo"));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The cell is the connection's context, so the action stops firing once the cell is
        // destroyed, as when setCellWidget or a shorter row count replaces it.
        QObject::connect(b, &QPushButton::clicked, cell, action.second);
        layout->addWidget(b);
    }
    layout->addStretch();
    return cell;
}
}  // namespace

// ---- the page ----

GroupManagePage::GroupManagePage(const QString& sub_name, const QList<ModuleColumn>&,
                                 const QString& table_name, QWidget* parent, AppContext* context)
    : QWidget(parent), m_sub_name(sub_name), m_table_name(table_name), m_context(context) {
    setObjectName(QStringLiteral("groupManagePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* heading = new QLabel(QStringLiteral("👥 村民组/居民组管理"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);

    auto* toolbar = new QHBoxLayout();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search_edit"));
    m_search->setPlaceholderText(QStringLiteral("输入组名/组长搜索..."));
    m_search->setMaximumWidth(260);
    // Enter in the search box relists with the trimmed text as the filter, the same as the query
    // button.
    connect(m_search, &QLineEdit::returnPressed, this, &GroupManagePage::refresh);
    toolbar->addWidget(m_search);
    auto* query = button(QStringLiteral("查询"), QStringLiteral("search_btn"), this);
    connect(query, &QPushButton::clicked, this, &GroupManagePage::refresh);
    toolbar->addWidget(query);
    toolbar->addStretch();
    // Each entry is the button text, its style name and the slot it triggers; buttons are added in
    // this order.
    const QList<std::tuple<QString, QString, void (GroupManagePage::*)()>> actions{
        {QStringLiteral("➕ 新增小组"), QStringLiteral("btnSuccess"), &GroupManagePage::add_group},
        {QStringLiteral("✏️ 编辑"), QStringLiteral("btnInfo"),
         &GroupManagePage::edit_selected},
        {QStringLiteral("🗑️ 删除"), QStringLiteral("btnDanger"),
         &GroupManagePage::delete_selected},
        {QStringLiteral("👤 查看成员"), QStringLiteral("btnPurple"),
         &GroupManagePage::members_of_selected},
        {QStringLiteral("📊 按组统计"), QStringLiteral("btnWarning"),
         &GroupManagePage::show_statistics},
        {QStringLiteral("🔗 关联导入组名"), QStringLiteral("btnPurple"),
         &GroupManagePage::link_imported_group_names},
        {QStringLiteral("🔄 刷新"), QStringLiteral("btnDefault"), &GroupManagePage::refresh},
        {QStringLiteral("📥 导出"), QStringLiteral("btnInfo"), &GroupManagePage::export_csv}};
    // Each button is connected straight to its slot, so the selection-based ones check the
    // selection themselves.
    for (const auto& [text, style, slot] : actions) {
        auto* b = button(text, style, this);
        connect(b, &QPushButton::clicked, this, slot);
        toolbar->addWidget(b);
    }
    layout->addLayout(toolbar);

    m_table =
        make_table(this, QStringLiteral("groups_table"),
                   {QStringLiteral("组名"), QStringLiteral("组长"), QStringLiteral("联系电话"),
                    QStringLiteral("备注"), QStringLiteral("创建时间"), QStringLiteral("成员数"),
                    QStringLiteral("操作")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Stretch-last is turned off so the fixed 250 px action column keeps its width while the other
    // six columns stretch.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Fixed);
    m_table->setColumnWidth(6, 250);
    // A double-click on any cell of a row opens that group's members, like its "查看成员" button.
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { show_members(row); });
    layout->addWidget(m_table, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("hintText"));
    layout->addWidget(m_status);
    // The page lists its groups once on construction and again on every shown and search call.
    refresh();
}

void GroupManagePage::shown() {
    refresh();
}

void GroupManagePage::search(const QString& keyword) {
    m_search->setText(keyword);
    refresh();
}

void GroupManagePage::refresh() {
    try {
        auto conn = open_db();
        // The search keyword is trimmed, so surrounding spaces do not narrow the list.
        m_groups = list_village_groups(*conn, m_search->text().trimmed());
    } catch (const std::exception& e) {
        // On failure the list and the table are both emptied, so no row index points past
        // m_groups.
        m_groups.clear();
        m_table->setRowCount(0);
        prompts().critical(this, QStringLiteral("加载失败"), error_text(e));
        return;
    }
    m_table->setRowCount(int(m_groups.size()));
    for (int row = 0; row < m_groups.size(); ++row) {
        const VillageGroup& group = m_groups.at(row);
        const QStringList cells{
            group.group_name, group.leader,
            group.phone,      group.remark,
            group.created_at, QString::number(group.member_count) + QStringLiteral(" 人")};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
        // The lambdas capture the row index, not the group; refresh rebuilds every row's cell
        // widget together with m_groups, and each handler checks the index against m_groups again.
        m_table->setCellWidget(
            row, 6,
            row_actions(m_table, {{QStringLiteral("查看成员"), [this, row] { show_members(row); }},
                                  {QStringLiteral("编辑"), [this, row] { edit_group(row); }},
                                  {QStringLiteral("删除"), [this, row] { delete_group(row); }}}));
    }
    m_status->setText(QStringLiteral("共 %1 个小组").arg(m_groups.size()));
}

int GroupManagePage::selected_row() {
    const int row = m_table->currentRow();
    // Both a current row and a non-empty selection are needed; a current cell left over after the
    // selection was cleared does not count, and the warning is shown here.
    if (row < 0 || row >= m_groups.size() || m_table->selectionModel()->selectedRows().isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选中一个小组"));
        return -1;
    }
    return row;
}

void GroupManagePage::edit_selected() {
    const int row = selected_row();
    if (row >= 0) edit_group(row);
}

void GroupManagePage::delete_selected() {
    const int row = selected_row();
    if (row >= 0) delete_group(row);
}

void GroupManagePage::members_of_selected() {
    const int row = selected_row();
    if (row >= 0) show_members(row);
}

void GroupManagePage::link_imported_group_names() {
    try {
        auto conn = open_db();
        // Each entry is a group name written by an import and the number of residents carrying it.
        const QList<UnlinkedGroupName> names = unlinked_group_names(*conn);
        if (names.isEmpty()) {
            prompts().information(this, QStringLiteral("提示"),
                                  QStringLiteral("没有需要关联的组名：居民的所属组都已关联到小组。"));
            return;
        }
        QStringList lines;
        qint64 residents = 0;
        for (const UnlinkedGroupName& unlinked : names) {
            lines << QStringLiteral("「%1」：%2 人").arg(unlinked.name).arg(unlinked.residents);
            // The total goes into the confirmation: "一组" with 3 residents and "二组" with 5 give 8.
            residents += unlinked.residents;
        }
        const QString text =
            QStringLiteral("以下组名是导入时写入的，尚未关联到村组管理中的小组：\n\n") +
            lines.join(QLatin1Char('\n')) +
            QStringLiteral("\n\n将为尚不存在的组名新建小组，并把这 %1 位居民关联到对应小组。"
                           "确定继续？")
                .arg(residents);
        if (!prompts().question(this, QStringLiteral("关联导入组名"), text)) return;
        // The count shown afterwards is what link_named_groups returns, which may differ from the
        // total in the question.
        const qint64 changed = link_named_groups(*conn);
        prompts().information(this, QStringLiteral("关联完成"),
                              QStringLiteral("已关联 %1 位居民").arg(changed));
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("关联失败"), error_text(e));
    }
    // Reached after a completed link or a failure; the early returns for no names and a declined
    // question leave the table as it was.
    refresh();
}

void GroupManagePage::add_group() {
    // An empty id makes the editor create a new group.
    GroupEditDialog dialog(std::nullopt, this);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void GroupManagePage::edit_group(int row) {
    if (row < 0 || row >= m_groups.size()) return;
    GroupEditDialog dialog(m_groups.at(row).id, this);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void GroupManagePage::delete_group(int row) {
    if (row < 0 || row >= m_groups.size()) return;
    // A copy is kept because refresh replaces m_groups before the log row, which still needs the
    // name.
    const VillageGroup group = m_groups.at(row);
    try {
        auto conn = open_db();
        // The member count is read first so the question can warn that those residents lose their
        // group.
        const qint64 count = count_group_members(*conn, group.id);
        QString text = QStringLiteral("确定要删除「") + group.group_name + QStringLiteral("」吗？");
        if (count > 0)
            text += QStringLiteral("\n\n注意：该组下有 %1 个居民，删除后这些居民的组关联将被清空。")
                        .arg(count);
        // Declining returns inside the try, so nothing is deleted, refreshed or logged.
        if (!prompts().question(this, QStringLiteral("确认删除"), text)) return;
        delete_village_group(*conn, group.id);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("删除失败"), error_text(e));
        return;
    }
    refresh();
    // The log row is written only after the delete succeeded and the list was refreshed.
    add_log(CURRENT_USER.get(), QStringLiteral("删除"),
            QStringLiteral("删除村民组：") + group.group_name);
}

void GroupManagePage::show_members(int row) {
    if (row < 0 || row >= m_groups.size()) return;
    const VillageGroup group = m_groups.at(row);
    GroupMemberDialog dialog(group.id, group.group_name, this, m_context);
    dialog.exec();
    // The list is refreshed whatever the dialog did, since removals there change the member count.
    refresh();
}

void GroupManagePage::show_statistics() {
    try {
        auto conn = open_db();
        prompts().information(this, QStringLiteral("按组统计"), group_statistics_text(*conn));
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("统计失败"), error_text(e));
    }
}

void GroupManagePage::export_csv() {
    QList<VillageGroup> groups;
    try {
        auto conn = open_db();
        // The export reads every group, ignoring the page's search text.
        groups = list_village_groups(*conn);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("导出失败"), error_text(e));
        return;
    }
    if (groups.isEmpty()) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("暂无小组数据可导出"));
        return;
    }
    const QString path = prompts().save_file_name(
        this, QStringLiteral("导出小组列表"),
        QStringLiteral("村民组列表_") + now_local().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
            QStringLiteral(".csv"),
        QStringLiteral("CSV文件 (*.csv)"));
    // An empty path means the save dialog was cancelled; nothing is written or logged.
    if (path.isEmpty()) return;
    QString error;
    // On failure write_csv fills error, which is shown as is.
    if (!write_csv(path, group_export_rows(groups), &error)) {
        prompts().critical(this, QStringLiteral("导出失败"), error);
        return;
    }
    prompts().information(this, QStringLiteral("导出成功"),
                          QStringLiteral("小组列表已导出到：\n") + path);
    add_log(CURRENT_USER.get(), QStringLiteral("导出"),
            QStringLiteral("导出村民组列表：%1条").arg(groups.size()));
}

// ---- the group editor ----

GroupEditDialog::GroupEditDialog(std::optional<qint64> group_id, QWidget* parent)
    : QDialog(parent), m_group_id(group_id) {
    setObjectName(QStringLiteral("groupEditDialog"));
    const bool editing = group_id.has_value();
    setWindowTitle(editing ? QStringLiteral("编辑村民组") : QStringLiteral("新增村民组"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(
        (editing ? QStringLiteral("编辑") : QStringLiteral("新增")) + QStringLiteral(" - 村民组"),
        this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    auto* form = new QFormLayout();
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name_edit"));
    m_name->setPlaceholderText(QStringLiteral("请输入组名，如：第一村民组"));
    m_leader = new QLineEdit(this);
    m_leader->setObjectName(QStringLiteral("leader_edit"));
    m_leader->setPlaceholderText(QStringLiteral("组长姓名"));
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("phone_edit"));
    m_phone->setPlaceholderText(QStringLiteral("联系电话"));
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("remark_edit"));
    m_remark->setPlaceholderText(QStringLiteral("备注信息"));
    m_remark->setFixedHeight(80);
    auto* name_caption =
        new QLabel(QStringLiteral("组名<span style='color:#dc2626'>*</span>"), this);
    form->addRow(name_caption, m_name);
    form->addRow(QStringLiteral("组长"), m_leader);
    form->addRow(QStringLiteral("联系电话"), m_phone);
    form->addRow(QStringLiteral("备注"), m_remark);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = button(QStringLiteral("取消"), QStringLiteral("btnDefault"), this);
    auto* save_button = button(QStringLiteral("保存"), QStringLiteral("btnSuccess"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button, &QPushButton::clicked, this, &GroupEditDialog::save);
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);

    if (editing) {
        try {
            auto conn = open_db();
            // When no group is found for the id, the fields stay empty and no message is shown.
            if (const auto group = load_village_group(*conn, *group_id)) {
                m_name->setText(group->group_name);
                m_leader->setText(group->leader);
                m_phone->setText(group->phone);
                m_remark->setPlainText(group->remark);
            }
        } catch (const std::exception& e) {
            // A load failure is reported, but the dialog still opens with empty fields.
            prompts().critical(this, QStringLiteral("加载失败"), error_text(e));
        }
    }
}

void GroupEditDialog::save() {
    // Only the trimmed name must be non-empty; the other fields are trimmed and may be empty.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入组名"));
        return;
    }
    // Whether this is an edit is captured before save_village_group overwrites m_group_id, so a
    // new group is logged as "新增".
    const bool editing = m_group_id.has_value();
    try {
        auto conn = open_db();
        // The returned id is kept in m_group_id; on failure the dialog stays open for another try.
        m_group_id =
            save_village_group(*conn, m_group_id, name, m_leader->text().trimmed(),
                               m_phone->text().trimmed(), m_remark->toPlainText().trimmed());
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("保存失败"), error_text(e));
        return;
    }
    add_log(CURRENT_USER.get(), editing ? QStringLiteral("编辑") : QStringLiteral("新增"),
            (editing ? QStringLiteral("编辑村民组：") : QStringLiteral("新增村民组：")) + name);
    // The page refreshes only on Accepted, so a cancelled or failed dialog leaves the list
    // untouched.
    accept();
}

// ---- the member list ----

GroupMemberDialog::GroupMemberDialog(qint64 group_id, const QString& group_name, QWidget* parent,
                                     AppContext* context)
    : QDialog(parent), m_group_id(group_id), m_group_name(group_name), m_context(context) {
    setObjectName(QStringLiteral("groupMemberDialog"));
    setWindowTitle(QStringLiteral("小组成员 - ") + group_name);
    resize(1100, 600);
    auto* layout = new QVBoxLayout(this);
    auto* heading =
        new QLabel(QStringLiteral("👥 ") + group_name + QStringLiteral(" - 成员列表"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    auto* toolbar = new QHBoxLayout();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search_edit"));
    m_search->setPlaceholderText(QStringLiteral("搜索姓名/身份证号..."));
    m_search->setMaximumWidth(260);
    // Enter, the query button and the refresh button all reload with the current search text.
    connect(m_search, &QLineEdit::returnPressed, this, &GroupMemberDialog::load_members);
    toolbar->addWidget(m_search);
    auto* query = button(QStringLiteral("查询"), QStringLiteral("btnInfo"), this);
    auto* reload = button(QStringLiteral("刷新"), QStringLiteral("btnDefault"), this);
    connect(query, &QPushButton::clicked, this, &GroupMemberDialog::load_members);
    connect(reload, &QPushButton::clicked, this, &GroupMemberDialog::load_members);
    toolbar->addWidget(query);
    toolbar->addWidget(reload);
    toolbar->addStretch();
    layout->addLayout(toolbar);
    m_table =
        make_table(this, QStringLiteral("members_table"),
                   {QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("性别"),
                    QStringLiteral("出生年月"), QStringLiteral("联系电话"),
                    QStringLiteral("门牌号"), QStringLiteral("与户主关系"),
                    QStringLiteral("家庭人数"), QStringLiteral("网格员"), QStringLiteral("操作")});
    // The action column is sized before the first load and set again after the contents resize.
    m_table->setColumnWidth(9, 130);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { show_detail(row); });
    layout->addWidget(m_table, 1);
    auto* bottom = new QHBoxLayout();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("hintText"));
    bottom->addWidget(m_status);
    bottom->addStretch();
    auto* close = button(QStringLiteral("关闭"), QStringLiteral("btnDefault"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    load_members();
}

void GroupMemberDialog::load_members() {
    try {
        auto conn = open_db();
        // Members are read for this group's id, filtered by the trimmed search text.
        m_members = list_group_members(*conn, m_group_id, m_search->text().trimmed());
    } catch (const std::exception& e) {
        m_members.clear();
        m_table->setRowCount(0);
        prompts().critical(this, QStringLiteral("加载失败"), error_text(e));
        return;
    }
    m_table->setRowCount(int(m_members.size()));
    for (int row = 0; row < m_members.size(); ++row) {
        const GroupMember& m = m_members.at(row);
        const QStringList cells{m.name,     m.idcard,   m.gender,       m.birth_date, m.phone,
                                m.house_no, m.relation, m.family_count, m.grid_worker};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
        m_table->setCellWidget(
            row, 9,
            row_actions(m_table, {{QStringLiteral("详情"), [this, row] { show_detail(row); }},
                                  {QStringLiteral("移出"), [this, row] { remove_member(row); }}}));
    }
    // Sizing to contents would also shrink the action column, so its 150 px width is set again
    // afterwards.
    m_table->resizeColumnsToContents();  // ID numbers in full
    m_table->setColumnWidth(9, 150);
    m_status->setText(QStringLiteral("共 %1 人").arg(m_members.size()));
}

void GroupMemberDialog::show_detail(int row) {
    if (row < 0 || row >= m_members.size()) return;
    // The list is reloaded after the detail closes, since the detail may have changed the resident
    // or its group.
    show_resident_detail(m_members.at(row).id, this, m_context);
    load_members();
}

void GroupMemberDialog::remove_member(int row) {
    if (row < 0 || row >= m_members.size()) return;
    // A copy is kept because load_members replaces m_members before the log row is written.
    const GroupMember member = m_members.at(row);
    if (!prompts().question(this, QStringLiteral("确认移出"),
                            QStringLiteral("确定要将「") + member.name + QStringLiteral("」从「") +
                                m_group_name + QStringLiteral("」中移出吗？")))
        return;
    try {
        auto conn = open_db();
        // Removal takes the resident's id; the group comes from the resident's own record.
        remove_group_member(*conn, member.id);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("操作失败"), error_text(e));
        return;
    }
    load_members();
    // The log row is written only after the removal succeeded and the list was reloaded.
    add_log(CURRENT_USER.get(), QStringLiteral("编辑"),
            QStringLiteral("将居民") + member.name + QStringLiteral("从") + m_group_name +
                QStringLiteral("移出"));
}
