// The village group page with its editor and member list, and the tag page with its person
// list, on the real widgets.
#include "core/database.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "office/csv_file.h"
#include "residents/group_manage_page.h"
#include "residents/resident_detail_dialog.h"
#include "residents/tag_manage_page.h"
#include "shell/main_win.h"
#include "shell/page_host.h"
#include "ui/prompts.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "ui/app_context.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {
// Runs `act` on the modal dialog of type T that `open` shows, then lets it close.
template <typename T, typename Open, typename Act>
void with_modal(Open open, Act act) {
    // The flag is set by the handler only after it has run on the dialog, so it shows whether the
    // expected dialog ever appeared.
    bool done = false;
    // The handler is registered before `open` runs because opening a modal dialog blocks inside
    // its own event loop until the dialog closes.
    on_dialog<T>(act, &done);
    open();
    // If `open` returned without ever showing a T, the flag stays false and the test fails here.
    QVERIFY(done);
}

// Builds the group page from the registered module entry, so its title, columns and table come
// from the same registry the application uses.
GroupManagePage* make_page(QWidget* parent = nullptr) {
    const ModuleEntry* module = find_module(QStringLiteral("村组管理"));
    return new GroupManagePage(module->name, module->columns, module->table, parent);
}
}  // namespace

// Each slot gets a fresh data directory and schema through TestDataDir and init_db, and scripted
// prompts record every message box and answer it without blocking.
class TstGroupTagPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three groups with ids 1 to 3, two of them sharing a name. Resident group ids '1', '2' and
    // '02' are matched to group ids numerically, so '02' counts toward group 2. '0' and NULL count
    // as unassigned, and '9' points to no group.
    void group_list_counts_and_same_names() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        exec_sql(env.db_path(),
                 "INSERT INTO village_groups (group_name, leader) VALUES ('一组', '甲'), ('一组', "
                 "'乙'), ('空组', '');"
                 "INSERT INTO resident (name, group_id) VALUES ('a', '1'), ('b', '2'), ('c', "
                 "'02'), ('d', '0'), ('e', NULL), ('f', '9')");
        std::unique_ptr<GroupManagePage> page(make_page());
        QTableWidget* table = page->table();
        QCOMPARE(column_texts(table, 0), (QStringList{"一组", "一组", "空组"}));
        // The member-count column shows group 2 with two people ('2' and '02'), while the third
        // group shows zero.
        QCOMPARE(column_texts(table, 5), (QStringList{"1 人", "2 人", "0 人"}));
        QCOMPARE(page->status_label()->text(), QStringLiteral("共 3 个小组"));

        // Toolbar actions need a selected row.
        button(page.get(), QStringLiteral("✏️ 编辑"))->click();
        // With no row selected, the edit button only warns and opens no dialog.
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|请先选中一个小组"});

        // Editing the second 一组 loads and saves the second.
        table->selectRow(1);
        // Row 1 is the second group with the same name. Its leader field must show that row's
        // leader, which proves the dialog is loaded by id and not by name.
        with_modal<GroupEditDialog>(
            [&] { button(page.get(), QStringLiteral("✏️ 编辑"))->click(); },
            [](GroupEditDialog* dialog) {
                QCOMPARE(dialog->leader_edit()->text(), QStringLiteral("乙"));
                QCOMPARE(dialog->windowTitle(), QStringLiteral("编辑村民组"));
                // The padded name is trimmed before it is saved, as the next table check shows.
                dialog->name_edit()->setText(QStringLiteral(" 二组 "));
                dialog->save();
            });
        QCOMPARE(column_texts(table, 0), (QStringList{"一组", "二组", "空组"}));
        QCOMPARE(stored("SELECT op_desc FROM sys_log ORDER BY id DESC LIMIT 1"),
                 QStringLiteral("编辑村民组：二组"));

        // Statistics: the groups, the unassigned (0 and NULL), a total without the stray id.
        scripted.clear();
        button(page.get(), QStringLiteral("📊 按组统计"))->click();
        QCOMPARE(scripted.last().title, QStringLiteral("按组统计"));
        // Of six residents, two are unassigned ('0' and NULL) and the stray '9' is left out, so
        // the total is 1 + 2 + 0 + 2 = 5.
        QCOMPARE(scripted.last().text,
                 QStringLiteral("📊 按组统计居民数量：\n\n  一组：1 人\n  二组：2 人\n  空组：0 "
                                "人\n  未分组：2 人\n\n  合计：5 人"));

        // Search by leader.
        page->search_edit()->setText(QStringLiteral("乙"));
        // The search runs on Return and matches the leader column as well as the name.
        QTest::keyClick(page->search_edit(), Qt::Key_Return);
        QCOMPARE(column_texts(table, 0), QStringList{"二组"});
    }

    // Groups with ids 1 to 3; group 2 has two residents and group 3 has none.
    void deleting_a_group_clears_its_members() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        exec_sql(env.db_path(),
                 "INSERT INTO village_groups (group_name) VALUES ('一组'), ('一组'), ('空组');"
                 "INSERT INTO resident (name, group_id) VALUES ('a', '1'), ('b', '2'), ('c', '2')");
        std::unique_ptr<GroupManagePage> page(make_page());
        QTableWidget* table = page->table();
        // Column 6 holds a widget with each row's action buttons.
        auto row_button = [&](int row, const QString& text) {
            return button(table->cellWidget(row, 6), text);
        };
        // The first answer declines, so the prompt is checked while the table still has three
        // rows.
        scripted.answers << QMessageBox::No;
        row_button(1, QStringLiteral("删除"))->click();
        QCOMPARE(
            scripted.shown.last().text,
            QStringLiteral("确定要删除「一组」吗？\n\n注意：该组下有 2 个居民，删除后这些居民的"
                           "组关联将被清空。"));
        QCOMPARE(table->rowCount(), 3);
        scripted.answers << QMessageBox::Yes;
        row_button(1, QStringLiteral("删除"))->click();
        QCOMPARE(table->rowCount(), 2);
        // Residents of the deleted group get '0', the unassigned value, and the other group's
        // member keeps '1'.
        QCOMPARE(stored("SELECT group_concat(group_id, ',') FROM resident"),
                 QStringLiteral("1,0,0"));
        QCOMPARE(stored("SELECT op_type || '/' || op_desc FROM sys_log ORDER BY id DESC LIMIT 1"),
                 QStringLiteral("删除/删除村民组：一组"));
        // An empty group asks without the note.
        scripted.answers << QMessageBox::Yes;
        row_button(1, QStringLiteral("删除"))->click();
        QCOMPARE(scripted.shown.last().text, QStringLiteral("确定要删除「空组」吗？"));
        QCOMPARE(page->status_label()->text(), QStringLiteral("共 1 个小组"));
    }

    // Residents imported before their groups existed carry the group's name; the page offers to
    // create those groups and link them, saying how many residents change.
    void imported_group_names_linked() {
        // The only existing group '二组' gets id 1. Resident group ids hold names (one padded with
        // spaces), numeric ids, '0', an empty string and a stray '9'.
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        exec_sql(env.db_path(),
                 "INSERT INTO village_groups (group_name) VALUES ('二组');"
                 "INSERT INTO resident (name, group_id) VALUES ('a', '一组'), ('b', ' 一组 '), "
                 "('c', '二组'), ('d', '1'), ('e', '0'), ('f', ''), ('g', '9')");
        std::unique_ptr<GroupManagePage> page(make_page());
        QPushButton* link = button(page.get(), QStringLiteral("🔗 关联导入组名"));
        scripted.answers << QMessageBox::No;
        link->click();
        // The padded name is trimmed and counted with its unpadded twin, giving 2 + 1 = 3
        // residents. Numeric, empty and '0' values are not treated as names.
        QCOMPARE(scripted.shown.last().text,
                 QStringLiteral("以下组名是导入时写入的，尚未关联到村组管理中的小组：\n\n"
                                "「一组」：2 人\n「二组」：1 人\n\n"
                                "将为尚不存在的组名新建小组，并把这 3 位居民关联到对应小组。"
                                "确定继续？"));
        // Declining creates no group.
        QCOMPARE(stored("SELECT COUNT(*) FROM village_groups"), QStringLiteral("1"));
        scripted.answers << QMessageBox::Yes;
        link->click();
        QCOMPARE(scripted.shown.last().text, QStringLiteral("已关联 3 位居民"));
        // The missing name becomes a new group with id 2, and the existing name links to id 1.
        // Rows holding ids, '0', '' or '9' are left untouched.
        QCOMPARE(stored("SELECT group_concat(name || '=' || group_id, ',') FROM resident"),
                 QStringLiteral("a=2,b=2,c=1,d=1,e=0,f=,g=9"));
        QCOMPARE(page->status_label()->text(), QStringLiteral("共 2 个小组"));
        // A second run finds nothing left to link and says so without asking.
        link->click();
        QCOMPARE(scripted.shown.last().text,
                 QStringLiteral("没有需要关联的组名：居民的所属组都已关联到小组。"));
    }

    void new_group_and_empty_name() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // An empty optional id opens the dialog for a new group, with the "add" title.
        GroupEditDialog dialog(std::nullopt);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("新增村民组"));
        // A name of only spaces counts as empty: save warns and writes nothing.
        dialog.name_edit()->setText(QStringLiteral("   "));
        dialog.save();
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|请输入组名"});
        QCOMPARE(stored("SELECT COUNT(*) FROM village_groups"), QStringLiteral("0"));
        dialog.name_edit()->setText(QStringLiteral("三组"));
        dialog.remark_edit()->setPlainText(QStringLiteral("河东"));
        dialog.save();
        // A valid save accepts the dialog, stores the remark next to the name, stamps a creation
        // time and writes an "add" log entry.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(stored("SELECT group_name || remark FROM village_groups"),
                 QStringLiteral("三组河东"));
        QVERIFY(!stored("SELECT created_at FROM village_groups").isEmpty());
        QCOMPARE(stored("SELECT op_type || '/' || op_desc FROM sys_log"),
                 QStringLiteral("新增/新增村民组：三组"));
    }

    // The group has id 1. Residents with '1' and '01' are members and the one with '0' is not.
    void members_listed_and_removed() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        exec_sql(env.db_path(),
                 "INSERT INTO village_groups (group_name) VALUES ('一组');"
                 "INSERT INTO resident (name, idcard, group_id) VALUES ('张三', '110', '1'), "
                 "('李四', '220', '01'), ('王五', '330', '0')");
        GroupMemberDialog dialog(1, QStringLiteral("一组"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("小组成员 - 一组"));
        QCOMPARE(column_texts(dialog.table(), 0), (QStringList{"张三", "李四"}));
        QCOMPARE(dialog.status_label()->text(), QStringLiteral("共 2 人"));
        // The filter is applied only when load_members runs, and here it matches the ID card
        // number.
        dialog.search_edit()->setText(QStringLiteral("22"));
        dialog.load_members();
        QCOMPARE(column_texts(dialog.table(), 0), QStringList{"李四"});
        scripted.answers << QMessageBox::Yes;
        // Column 9 holds the per-row remove button.
        button(dialog.table()->cellWidget(0, 9), QStringLiteral("移出"))->click();
        QCOMPARE(scripted.shown.last().text,
                 QStringLiteral("确定要将「李四」从「一组」中移出吗？"));
        QCOMPARE(dialog.table()->rowCount(), 0);
        // Removing a member sets its group id to '0', not NULL, and logs the change.
        QCOMPARE(stored("SELECT group_id FROM resident WHERE name='李四'"), QStringLiteral("0"));
        QCOMPARE(stored("SELECT op_desc FROM sys_log"), QStringLiteral("将居民李四从一组移出"));
    }

    void export_writes_the_group_list() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        std::unique_ptr<GroupManagePage> page(make_page());
        // With no groups, export only reports that there is nothing to export and asks for no
        // file.
        button(page.get(), QStringLiteral("📥 导出"))->click();
        QCOMPARE(scripted.messages(), QStringList{"info|提示|暂无小组数据可导出"});
        exec_sql(env.db_path(),
                 "INSERT INTO village_groups (group_name, leader, remark, created_at) VALUES "
                 "('一组', '甲', '有,逗号', '2024-01-02 03:04:05'), ('空组', '', '', '');"
                 "INSERT INTO resident (name, group_id) VALUES ('a', '1'), ('b', '1')");
        QTemporaryDir out;
        const QString path = out.path() + QStringLiteral("/groups.csv");
        scripted.clear();
        // The next file prompt returns this path. That prompt is the first thing shown, and it
        // carries the export title.
        scripted.file_answers << path;
        button(page.get(), QStringLiteral("📥 导出"))->click();
        QCOMPARE(scripted.shown.first().title, QStringLiteral("导出小组列表"));
        QCOMPARE(scripted.messages(), QStringList{"info|导出成功|小组列表已导出到：\n" + path});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file starts with the UTF-8 byte order mark, presumably so spreadsheet tools read the
        // Chinese text correctly.
        QVERIFY(file.read(3) == QByteArray("\xEF\xBB\xBF"));
        QString error;
        const auto rows = read_csv(path, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), 3);
        QCOMPARE(rows->at(0),
                 (QStringList{"组名", "组长", "联系电话", "备注", "创建时间", "成员数"}));
        // The remark containing a comma comes back as one cell after quoting, the empty phone is
        // an empty cell, and the count of 2 comes from residents with group id '1'.
        QCOMPARE(rows->at(1),
                 (QStringList{"一组", "甲", "", "有,逗号", "2024-01-02 03:04:05", "2"}));
        QCOMPARE(rows->at(2).value(0), QStringLiteral("空组"));
        QCOMPARE(rows->at(2).value(5), QString());  // a count of 0 is an empty cell
        QCOMPARE(stored("SELECT op_desc FROM sys_log"), QStringLiteral("导出村民组列表：2条"));
    }

    // The page lists one row per TAG_CONFIG entry. With empty registers every share is "0%" and
    // the total is 0.
    void tag_counts_by_module_and_shares() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        TagManagePage page;
        QTableWidget* table = page.table();
        QCOMPARE(table->rowCount(), TAG_CONFIG.size());
        QCOMPARE(page.summary_label()->text(),
                 QStringLiteral("共 %1 个标签，总计 0 人").arg(TAG_CONFIG.size()));
        for (int r = 0; r < table->rowCount(); ++r)
            QCOMPARE(table->item(r, 3)->text(), QStringLiteral("0%"));
        QCOMPARE(page.module_choice()->itemText(0), QStringLiteral("全部模块"));
        // The module filter has an "all" item plus four module choices.
        QCOMPARE(page.module_choice()->count(), 5);

        exec_sql(env.db_path(),
                 "INSERT INTO veteran (name) VALUES ('a');"
                 "INSERT INTO active_soldier (name) VALUES ('b'), ('c');"
                 "INSERT INTO party_member (name) VALUES ('d');"
                 "DROP TABLE low_income;");
        page.module_choice()->setCurrentText(QStringLiteral("军人事务"));
        QCOMPARE(column_texts(table, 0), (QStringList{"退役军人", "现役军人"}));
        QCOMPARE(column_texts(table, 2), (QStringList{"1", "2"}));
        // Shares are computed against the filtered total of 3: 1/3 gives 33.3% and 2/3 gives
        // 66.7%, with one decimal place.
        QCOMPARE(column_texts(table, 3), (QStringList{"33.3%", "66.7%"}));
        QCOMPARE(table->item(0, 0)->foreground().color(), QColor(QStringLiteral("#3498db")));
        QCOMPARE(page.summary_label()->text(), QStringLiteral("共 2 个标签，总计 3 人"));

        // A register missing from an old database counts 0 without an error.
        page.module_choice()->setCurrentText(QStringLiteral("民政管理"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("低保户"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("0"));
        // No error prompt appears for the missing table, unlike the person list below.
        QVERIFY(scripted.messages().isEmpty());
    }

    void tag_people_list() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        exec_sql(env.db_path(),
                 "INSERT INTO special_support (name, idcard) VALUES ('甲', '110'), ('乙', NULL)");
        const TagConfigEntry* entry = nullptr;
        // The entry is looked up by its tag text, so the test keeps working if TAG_CONFIG is
        // reordered.
        for (const TagConfigEntry& e : TAG_CONFIG)
            if (e.tag == QStringLiteral("特困供养户")) entry = &e;
        QVERIFY(entry);
        TagPersonDialog dialog(entry->tag, *entry);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("特困供养户 - 人员明细"));
        QTableWidget* table = dialog.table();
        QCOMPARE(column_texts(table, 0), (QStringList{"甲", "乙"}));
        // A NULL ID card shows as an empty cell. Columns 2 and 3 stay empty because this register
        // does not fill them, and column 4 names the entry's module.
        QCOMPARE(column_texts(table, 1), (QStringList{"110", ""}));
        QCOMPARE(column_texts(table, 2), (QStringList{"", ""}));
        QCOMPARE(column_texts(table, 3), (QStringList{"", ""}));
        QCOMPARE(column_texts(table, 4), (QStringList{"民政管理", "民政管理"}));

        exec_sql(env.db_path(), "DROP TABLE special_support");
        // With the register gone, the person list reports a load error and shows no rows, unlike
        // the tag counts, which fall back to 0.
        TagPersonDialog broken(entry->tag, *entry);
        QCOMPARE(broken.table()->rowCount(), 0);
        QCOMPARE(scripted.last().title, QStringLiteral("错误"));
        QVERIFY(scripted.last().text.startsWith(QStringLiteral("加载人员明细失败：")));
    }

    void pages_and_resident_detail_in_the_main_window() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        exec_sql(env.db_path(), "INSERT INTO resident (name) VALUES ('张三')");
        MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        // The window lives on the stack, so delete-on-close is turned off to keep a close from
        // freeing it.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(qobject_cast<GroupManagePage*>(
            window.stack->page_for_name(QStringLiteral("村组管理"))));
        QVERIFY(
            qobject_cast<TagManagePage*>(window.stack->page_for_name(QStringLiteral("标签管理"))));

        // A request to open a resident's detail ends in that resident's detail.
        QString shown;
        // open_resident shows the detail dialog modally and blocks. The timer fires inside that
        // modal loop, reads the name field and rejects the dialog so the call returns.
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<ResidentDetailDialog*>(QApplication::activeModalWidget());
            // Ticks before the dialog is up find no active modal widget and do nothing.
            if (!dialog) return;
            shown = dialog->field_edit(QStringLiteral("姓名"))->text();
            dialog->reject();
        });
        timer.start(20);
        window.context().navigator().open_resident(QVariant(qint64(1)));
        // Waits up to 20 seconds for the detail dialog of resident 1 to show the inserted name.
        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringLiteral("张三"), 20000);
    }
};

// Creates the QApplication the widget tests need and runs every private slot.
QTEST_MAIN(TstGroupTagPages)
#include "tst_group_tag_pages.moc"
