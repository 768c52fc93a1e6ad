// The register page, its editor, column dialog and detail, driven offscreen on a temporary
// database with scripted prompts.
#include "core/clock.h"
#include "core/current_user.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "records/column_layout.h"
#include "records/generic_add_dialog.h"
#include "records/generic_table_page.h"
#include "records/header_settings_dialog.h"
#include "records/record_detail.h"
#include "records/register_table_model.h"
#include "shell/main_win.h"
#include "shell/page_factory.h"
#include "shell/page_host.h"
#include "support/gui_helpers.h"
#include "support/test_context.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Returns the header labels of the page's model in display order. Tests compare them with the
// registry labels to tell the defaults apart from a saved layout.
QStringList headers(const GenericTablePage& page) {
    QStringList out;
    for (int c = 0; c < page.model->columnCount(); ++c)
        out << page.model->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Returns the text of one column for every row, top to bottom, in the page's highest-id-first
// order.
QStringList column_texts(const GenericTablePage& page, int column) {
    QStringList out;
    for (int r = 0; r < page.model->rowCount(); ++r) out << page.model->cell_text(r, column);
    return out;
}

// The name must be in the registry, because find_module's result is dereferenced without a check.
const ModuleEntry& module(const char* name) {
    return *find_module(QString::fromUtf8(name));
}

// The caller owns the page. A page made without a context has no main window, which
// sync_from_master reports as 无法获取主窗口.
GenericTablePage* make_page(const char* name, AppContext* context = nullptr) {
    const ModuleEntry& entry = module(name);
    return new GenericTablePage(entry.name, entry.columns, entry.table, nullptr, context);
}

// A master PC as the main window offers it: connected, refusing submissions, accepting deletes,
// answering pulls as the test says.
class FakeMaster : public MasterServices {
public:
    // Always reports a connection, so every save, delete and sync a page makes takes the master
    // path.
    bool master_connected() const override { return true; }
    // Logs the table and field count, then refuses, so the page has to keep its local save and
    // show the refusal.
    OpResult submit_data_to_master(const QString& table, const FieldList& data) override {
        submitted << table + QStringLiteral(":") + QString::number(data.size());
        return {false, QStringLiteral("主账号离线")};
    }
    // Logs the table and id, then accepts, so a delete also reports the master review note.
    OpResult delete_data_from_master(const QString& table, qint64 record_id) override {
        deleted << table + QStringLiteral(":") + QString::number(record_id);
        return {true, QString()};
    }
    // Logs the table and answers with whatever pull_result the test set last.
    OpResult pull_table(const QString& table) override {
        pulled << table;
        return pull_result;
    }
    OpResult pull_result;
    // Records what the page asked of the master, in call order, for tests to compare.
    QStringList submitted, deleted, pulled;
};

// Returns the first column of the first row as text; counts come back as digit strings such as
// "1".
QString db_text(const TestDataDir& env, const QString& sql, const QVariantList& params = {}) {
    return query_scalar(env.db_path(), sql, params).toString();
}

}  // namespace

// Prompts go to ScriptedPrompts, which records each one and answers questions from its answers
// list, so no slot blocks on a message box.
class TestRegisterPage : public QObject {
    Q_OBJECT

private slots:
    // Each slot gets a new data directory, a new schema and the admin user. Column layouts saved
    // later are filed under this user name.
    void init() {
        env = std::make_unique<TestDataDir>();
        init_db();
        CURRENT_USER.set(QStringLiteral("admin"));
        // Created after the database, so the prompt list of each slot starts empty.
        scripted = std::make_unique<ScriptedPrompts>();
    }
    void cleanup() {
        // The clock override is cleared before the directory goes, so a fixed time never carries
        // into the next slot.
        scripted.reset();
        set_clock_for_tests({});
        env.reset();
    }

    void listing_search_and_model() {
        // Three rows with ids 1 to 3, one of them with a NULL phone.
        exec_sql(env->db_path(),
                 "INSERT INTO low_income (name, idcard, phone) VALUES "
                 "('张三', '110', NULL), ('O''Brien', '220', '139'), ('李四', '330', '137')");
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // The tester checks the model's consistency for as long as it lives, through every reload
        // below.
        QAbstractItemModelTester tester(page->model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With no saved layout, the headers are the registry's labels.
        QCOMPARE(headers(*page), module("低保户").labels());
        QCOMPARE(column_texts(*page, 0), (QStringList{"李四", "O'Brien", "张三"}));  // newest first
        // Row 2 is record 1, and column 6 is the phone column.
        QCOMPARE(page->model->cell_text(2, 6), QString());  // a NULL phone is empty text
        // Column 9 holds the supporters summary, and a NULL value sums up as 无.
        QCOMPARE(page->model->cell_text(0, 9), QStringLiteral("无"));
        // IdRole gives the record id whichever column is asked: row 1 is record 2.
        QCOMPARE(
            page->model->data(page->model->index(1, 3), RegisterTableModel::IdRole).toLongLong(),
            2);
        QCOMPARE(page->model->data(page->model->index(0, 0), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
        QVERIFY(!page->table->isHidden());

        // Blanks around the keyword are trimmed, and the quote in it is matched as text.
        page->search_edit->setText(QStringLiteral(" O'Bri "));
        button(page.get(), QStringLiteral("查询"))->click();
        QCOMPARE(column_texts(*page, 0), QStringList{"O'Brien"});
        // This keyword matches no row. 刷新 reloads with the text still in the box, so the result
        // stays empty.
        page->search_edit->setText(QStringLiteral("x' OR '1'='1"));
        button(page.get(), QStringLiteral("刷新"))->click();  // the keyword still applies
        QCOMPARE(page->model->rowCount(), 0);
        // An empty result swaps the table for the empty-state panel.
        QVERIFY(page->table->isHidden());
        QVERIFY(!page->empty_state->isHidden());
        // An empty search raises no prompt.
        QVERIFY(scripted->shown.isEmpty());
    }

    void toolbar_buttons_and_colours() {
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // Pairs each button's text with its object name, which picks its style, in the order the
        // toolbar holds them.
        const QList<QPair<QString, QString>> expected = {
            {"查询", "search_btn"},     {"新增", "btnSuccess"},    {"编辑", "btnPlain"},
            {"查看", "btnInfo"},        {"下载模板", "btnPlain"},  {"批量导入", "btnPurple"},
            {"导出表格", "btnWarning"}, {"批量删除", "btnDanger"}, {"刷新", "btnPlain"},
            {"同步", "btnInfo"},        {"表头设置", "btnPlain"}};
        QStringList order;
        // Only push buttons are taken from the toolbar layout, so the search box and other items
        // do not count toward the order.
        for (int i = 0; i < page->toolbar_layout->count(); ++i)
            if (auto* b = qobject_cast<QPushButton*>(page->toolbar_layout->itemAt(i)->widget()))
                order << b->text();
        QStringList wanted;
        for (const auto& [text, name] : expected) {
            wanted << text;
            // button finds a button by its text, and that button's object name must match.
            QCOMPARE(button(page.get(), text)->objectName(), name);
        }
        QCOMPARE(order, wanted);
        QCOMPARE(page->search_edit->placeholderText(), QStringLiteral("输入关键词搜索..."));
        // The selection counter starts at zero rows.
        QCOMPARE(page->selected_count_label->text(), QStringLiteral("已选0行"));
    }

    // ID numbers, phones and dates are as wide as their values at any width; a narrow table
    // scrolls sideways instead of squeezing, a wide one is filled by the free-text columns.
    void columns_of_fixed_width_values_keep_their_width() {
        // One row whose ID number, phone and date are the widest values in their columns.
        exec_sql(env->db_path(),
                 "INSERT INTO low_income (name, idcard, address, phone, approve_date) VALUES "
                 "('张三', '430524200802123456', '东街一号', '13800000001', '2024-05-01')");
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // Widths are measured in the table's own font.
        const QFontMetrics metrics(page->table->font());
        // 560 is too narrow for all the columns, and 1900 is wider than they need.
        for (const int width : {560, 1900}) {
            page->resize(width, 500);
            page->show();
            // The page is shown and exposed before load_data, and qWait(0) runs posted events, so
            // the widths read below are the ones after layout.
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
            page->load_data();
            QTest::qWait(0);
            for (const char* label : {"身份证号", "联系电话", "批准时间"}) {
                const int c = int(page->labels().indexOf(QString::fromUtf8(label)));
                // Each fixed-width column must be wider than its own value, so no digits are cut
                // off.
                QVERIFY2(page->table->columnWidth(c) >
                             metrics.horizontalAdvance(page->model->cell_text(0, c)),
                         label);
            }
            const QHeaderView* header = page->table->horizontalHeader();
            // The right edge of the last header section, which is the combined width of all
            // columns.
            const int used = header->sectionPosition(header->count() - 1) +
                             header->sectionSize(header->count() - 1);
            if (width == 560) {
                // At 560 the table scrolls sideways, yet the free-text address column still fits
                // its text.
                QVERIFY(page->table->horizontalScrollBar()->maximum() > 0);
                const int address = int(page->labels().indexOf(QStringLiteral("家庭住址")));
                QVERIFY(page->table->columnWidth(address) >
                        metrics.horizontalAdvance(QStringLiteral("东街一号")));
            } else {
                // At 1900 nothing scrolls and the columns end exactly at the viewport's edge, so
                // the free-text columns take up the spare width.
                QCOMPARE(page->table->horizontalScrollBar()->maximum(), 0);
                QCOMPARE(used, page->table->viewport()->width());
            }
        }
    }

    void empty_state_then_add_with_all_inputs_empty() {
        // A fixed clock makes the stored sync_stamp predictable.
        set_clock_for_tests([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0)); });
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // A page with no rows starts on the empty-state panel.
        QVERIFY(page->table->isHidden());
        QVERIFY(!page->empty_state->isHidden());
        QStringList texts;
        for (QLabel* label : page->empty_state->findChildren<QLabel*>()) texts << label->text();
        // The three labels of the panel, in the order findChildren returns them.
        QCOMPARE(texts, (QStringList{"📭", "暂无数据", "点击新增，添加第一条数据"}));

        bool ran = false;
        // on_dialog hands the GenericAddDialog that add_record opens to the lambda, and sets ran
        // once the lambda has run.
        on_dialog<GenericAddDialog>(
            [](GenericAddDialog* dlg) {
                QCOMPARE(dlg->windowTitle(), QStringLiteral("新增记录"));
                // The 低保户 editor offers both the resident picker and the supporters editor.
                QVERIFY(button(dlg, QStringLiteral("📋 从居民信息中选择")));
                QVERIFY(button(dlg, QStringLiteral("👥 管理赡养抚养扶养人")));
                auto* name = qobject_cast<QLineEdit*>(dlg->input(QStringLiteral("姓名")));
                QCOMPARE(name->placeholderText(), QStringLiteral("请输入姓名"));
                // Saves with every input left empty.
                button(dlg, QStringLiteral("保存"))->click();
            },
            &ran);
        page->add_record();
        QVERIFY(ran);
        // The new row is listed, and the empty-state panel gives way to the table.
        QCOMPARE(page->model->rowCount(), 1);
        QVERIFY(!page->table->isHidden());
        QVERIFY(page->empty_state->isHidden());
        // Empty inputs are stored as empty text, not NULL, and sync_stamp takes the fixed clock's
        // time to the second.
        QCOMPARE(db_text(*env,
                         "SELECT count(*) FROM low_income WHERE name = '' AND idcard = '' "
                         "AND supporters = '' AND sync_stamp = '2026-03-01 09:30:00'"),
                 QStringLiteral("1"));
        // Each add writes a 新增 log line that names the module.
        QCOMPARE(db_text(*env, "SELECT op_desc FROM sys_log WHERE op_type = '新增'"),
                 QStringLiteral("在低保户新增记录"));
        QVERIFY(scripted->messages().isEmpty());  // no master: no synchronisation message
    }

    void counter_counts_distinct_rows() {
        // Five rows, a to e; rows 0 to 4 show e down to a.
        exec_sql(env->db_path(),
                 "INSERT INTO low_income (name) VALUES ('a'), ('b'), ('c'), ('d'), ('e')");
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        QItemSelectionModel* selection = page->table->selectionModel();
        // Selects five single cells in rows 0, 2 and 4; row 0 and row 4 each get two of them.
        for (auto [row, column] : {std::pair{0, 0}, {0, 3}, {2, 1}, {4, 0}, {4, 5}})
            selection->select(page->model->index(row, column), QItemSelectionModel::Select);
        // The counter counts each row that has any selected cell once, so 3 here.
        QCOMPARE(page->selected_count_label->text(), QStringLiteral("已选3行"));
        QVERIFY(page->fully_selected_rows().isEmpty());  // a delete takes whole rows only
        // Selecting all of row 2 makes it the one full row. It was already counted, so the counter
        // stays at 3.
        selection->select(page->model->index(2, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(page->fully_selected_rows(), QList<int>{2});
        QCOMPARE(page->selected_count_label->text(), QStringLiteral("已选3行"));
        page->table->selectAll();
        QCOMPARE(page->selected_count_label->text(), QStringLiteral("已选5行"));
        // selected_rows lists every row that has a selection, in ascending order.
        QCOMPARE(page->selected_rows(), (QList<int>{0, 1, 2, 3, 4}));
        page->table->clearSelection();
        QCOMPARE(page->selected_count_label->text(), QStringLiteral("已选0行"));
    }

    void edit_student_with_unknown_stage() {
        // 研究生 is not one of the study-stage choices, and the school is NULL.
        exec_sql(env->db_path(),
                 "INSERT INTO student (name, study_stage, school) VALUES ('小明', '研究生', NULL)");
        std::unique_ptr<GenericTablePage> page(make_page("学生管理"));
        // Cleared so that last() returns the prompt raised by this edit.
        scripted->clear();
        // Without a current row the editor does not open, and the clerk is asked to select one.
        page->edit_record();
        QCOMPARE(scripted->last().text, QStringLiteral("请先选中一行"));

        // A current index is enough to pick the row to edit.
        page->table->setCurrentIndex(page->model->index(0, 0));
        bool ran = false;
        on_dialog<GenericAddDialog>(
            [](GenericAddDialog* dlg) {
                QCOMPARE(dlg->windowTitle(), QStringLiteral("编辑记录"));
                auto* stage = qobject_cast<QComboBox*>(dlg->input(QStringLiteral("就读阶段")));
                // 就读阶段 is a combo box.
                QVERIFY(stage);
                // A stage the list lacks stays chosen (imports bring such values).
                QCOMPARE(stage->currentText(), QStringLiteral("研究生"));
                QCOMPARE(dlg->input_text(QStringLiteral("就读学校")), QString());  // NULL
                QCOMPARE(dlg->input_text(QStringLiteral("姓名")), QStringLiteral("小明"));
                button(dlg, QStringLiteral("保存"))->click();
            },
            &ran);
        page->edit_record();
        QVERIFY(ran);
        // Saved untouched: the stage is kept and the NULL school is not written as text.
        QCOMPARE(db_text(*env,
                         "SELECT study_stage || '|' || COALESCE(school, 'NULL') FROM student"),
                 QStringLiteral("研究生|NULL"));
        // Edits are logged under 编辑 with the module name.
        QCOMPARE(db_text(*env, "SELECT op_desc FROM sys_log WHERE op_type = '编辑'"),
                 QStringLiteral("在学生管理编辑记录"));
    }

    void household_head_completion() {
        // Two residents share a name, and only the first has an ID number.
        exec_sql(
            env->db_path(),
            "INSERT INTO resident (name, idcard, phone, house_no) VALUES "
            "('王五', '110101199001011234', '13800000001', '8号'), ('王五', '', '139', '9号')");
        const ModuleEntry& entry = module("居户档案");
        // A new-record editor, with no id and no values.
        GenericAddDialog dlg(entry.columns, entry.table, std::nullopt, {});
        auto* head = qobject_cast<QLineEdit*>(dlg.input(QStringLiteral("户主")));
        // 户主 is a line edit with a completer over the residents.
        QVERIFY(head && head->completer());
        QCOMPARE(head->placeholderText(), QStringLiteral("输入居民姓名搜索..."));
        QCompleter* completer = head->completer();
        // Any part of an entry matches, in either letter case.
        QCOMPARE(completer->filterMode(), Qt::MatchContains);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        QStringList entries;
        for (int r = 0; r < completer->model()->rowCount(); ++r)
            entries << completer->model()->index(r, 0).data().toString();
        // Sorted, because the completer's row order is not what is being checked.
        entries.sort();
        // A resident with an ID number appears as the name plus the number in full-width brackets,
        // and one without appears by name alone, so the two 王五 entries stay distinct.
        QCOMPARE(entries, (QStringList{"王五", "王五（110101199001011234）"}));

        const QString picked = QStringLiteral("王五（110101199001011234）");
        head->setText(picked);
        // Emitting activated does what a pick from the popup would do.
        emit completer->activated(picked);
        // The pick fills the phone and house number of the resident with that ID number, not the
        // other 王五's 9号.
        QCOMPARE(dlg.input_text(QStringLiteral("联系电话")), QStringLiteral("13800000001"));
        QCOMPARE(dlg.input_text(QStringLiteral("门牌号")), QStringLiteral("8号"));
        // save fills edit_id with the inserted row's id, which the query below reads.
        dlg.save();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(db_text(*env,
                         "SELECT head_name || '|' || phone || '|' || house_no FROM household "
                         "WHERE id = ?",
                         {*dlg.edit_id}),
                 QStringLiteral("王五|13800000001|8号"));
    }

    void id_number_hint_never_blocks_saving() {
        const ModuleEntry& entry = module("居民信息");
        // The residents' editor, opened for a new record.
        GenericAddDialog dlg(entry.columns, entry.table, std::nullopt, {});
        auto* id = qobject_cast<QLineEdit*>(dlg.input(QStringLiteral("身份证号")));
        auto* hint = dlg.findChild<QLabel*>(QStringLiteral("idNumberHint"));
        QVERIFY(id && hint);
        // No hint is shown while the ID box is empty.
        QVERIFY(hint->isHidden());
        // The first number gives a hint that starts with its birth date and gender.
        id->setText(QStringLiteral("11010519491231002X"));
        QVERIFY(hint->text().startsWith(QStringLiteral("出生日期 1949-12-31 · 女 · ")));
        // Changing the last character makes the check digit disagree; the hint says so and adds
        // that saving is still allowed.
        id->setText(QStringLiteral("110105194912310021"));
        QCOMPARE(hint->text(),
                 QStringLiteral("⚠️ 校验位不符（号码中可能有输错的数字）（仍可保存）"));
        // Saving is accepted anyway, and the number is stored as typed.
        dlg.save();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(db_text(*env, "SELECT idcard FROM resident"), QStringLiteral("110105194912310021"));
    }

    void fill_from_resident_and_picker() {
        // The fixed clock is the date the picker counts ages against.
        set_clock_for_tests([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)); });
        // Two residents named 赵六; the second one's birth date is written with a one-digit month
        // and day, and its phone is empty.
        exec_sql(env->db_path(),
                 "INSERT INTO resident (name, idcard, gender, birth_date, phone, house_no) VALUES "
                 "('赵六', '111', '女', '1990-05-02', '135', '3号'), "
                 "('赵六', '222', '男', '1990-5-2', '', '4号')");
        ResidentSelectDialog picker;
        QAbstractItemModelTester tester(picker.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The picker lists residents in insertion order, so row 0 is the first 赵六.
        QCOMPARE(picker.model->rowCount(), 2);
        // Column 3 is the age in whole years. The fixed clock's day falls before the birthday in
        // its year, so the age is one less than the difference in years: 35.
        QCOMPARE(picker.model->index(0, 3).data().toString(), QStringLiteral("35"));
        QCOMPARE(picker.model->index(1, 3).data().toString(), QString());  // one-digit month
        // The search is trimmed and also matches ID numbers, so 22 finds only 222.
        picker.search_edit->setText(QStringLiteral(" 22 "));
        QCOMPARE(picker.model->rowCount(), 1);
        picker.search_edit->clear();
        // After the search is cleared no row is current, so choosing asks the clerk to pick a
        // resident.
        picker.choose_current();
        QCOMPARE(scripted->last().text, QStringLiteral("请先选择一位居民"));
        picker.table->setCurrentIndex(picker.model->index(1, 0));
        picker.choose_current();
        // Row 1 is the second resident, so its ID number 222 is returned.
        QCOMPARE(picker.get_selected_resident()->value(QStringLiteral("idcard")),
                 QStringLiteral("222"));

        const ModuleEntry& entry = module("迁出子女");
        GenericAddDialog dlg(entry.columns, entry.table, std::nullopt, {});
        // apply_resident returns a label=value entry for each input it filled.
        const QStringList filled = dlg.apply_resident(*picker.get_selected_resident());
        // "性别" is a choice: 男 is one of them; the empty phone fills nothing.
        QCOMPARE(filled, (QStringList{"姓名=赵六", "性别=男"}));

        const ModuleEntry& own = module("居民信息");
        GenericAddDialog resident_dlg(own.columns, own.table, std::nullopt, {});
        // The residents' own editor offers no pick from residents.
        QVERIFY(!button(&resident_dlg, QStringLiteral("📋 从居民信息中选择")));
        // It has a group combo in place of a 所属村组 input.
        QVERIFY(resident_dlg.group_combo);
        QVERIFY(!resident_dlg.input(QStringLiteral("所属村组")));
    }

    // Inputs belong to column keys: a custom column named like a register column keeps its own
    // value, and a save writes only what the clerk changed, so a change stored meanwhile stays.
    void editor_writes_only_changed_columns() {
        // Record 1 of disabled, with the remark 旧备注, and a custom_1 value 自定义备注.
        exec_sql(env->db_path(),
                 "INSERT INTO disabled (id, name, phone, remark, dis_type) "
                 "VALUES (1, '刘一', '130', '旧备注', '肢体');"
                 "INSERT INTO custom_data (table_name, record_id, column_key, value) "
                 "VALUES ('disabled', 1, 'custom_1', '自定义备注')");
        const ModuleEntry& entry = module("残疾人");
        QList<ModuleColumn> columns = entry.columns;
        // Appends a custom column whose label 备注 is also a registry column's label.
        columns << ModuleColumn{QStringLiteral("备注"), QStringLiteral("custom_1")};
        // Loads record 1's stored values, keyed for the editor.
        const EditValues values = load_edit_values(entry.table, columns, 1);
        GenericAddDialog dlg(columns, entry.table, 1, values.edit_data);
        // There is one input per column even where labels repeat, because inputs are keyed by
        // column.
        QCOMPARE(dlg.inputs.size(), columns.size());  // both 备注 columns have an input
        // Only the phone is changed.
        qobject_cast<QLineEdit*>(dlg.input(QStringLiteral("手机号")))->setText(QStringLiteral("139"));
        // Meanwhile a peer's submission changes another field of the same record.
        exec_sql(env->db_path(), "UPDATE disabled SET dis_type = '视力' WHERE id = 1");
        // The save writes the phone alone, so the remark keeps 旧备注, the peer's 视力 survives and the
        // custom value stays as stored.
        dlg.save();
        QCOMPARE(db_text(*env, "SELECT phone || '|' || remark || '|' || dis_type FROM disabled"),
                 QStringLiteral("139|旧备注|视力"));
        QCOMPARE(db_text(*env, "SELECT value FROM custom_data WHERE column_key = 'custom_1'"),
                 QStringLiteral("自定义备注"));
    }

    void relation_links_choose_and_clear() {
        // Relation 9 links side 1 to resident 3 by a text id, and its type 表亲 is not in the choice
        // list.
        exec_sql(
            env->db_path(),
            "INSERT INTO resident (id, name, idcard) VALUES (3, '王五', '1'), (4, '钱七', '2');"
            "INSERT INTO family_relations (id, household_name_1, household_id_1, relation_type) "
            "VALUES (9, '王五', '3', '表亲')");
        const ModuleEntry& entry = module("家庭关系");
        // Loads the stored relation for editing.
        const EditValues values = load_edit_values(entry.table, entry.columns, 9);
        GenericAddDialog dlg(entry.columns, entry.table, 9, values.edit_data);
        // The stored link id comes back as text.
        QCOMPARE(dlg.links.at(QStringLiteral("household_name_1")).id, QStringLiteral("3"));
        // A stored type the list lacks stays chosen, so saving keeps it.
        QCOMPARE(qobject_cast<QComboBox*>(dlg.input(QStringLiteral("关系类型")))->currentText(),
                 QStringLiteral("表亲"));
        // Each side is a widget whose label shows the linked name or （未选择）.
        QWidget* first = dlg.input(QStringLiteral("户主1"));
        QWidget* second = dlg.input(QStringLiteral("户主2"));
        QCOMPARE(second->findChild<QLabel*>()->text(), QStringLiteral("（未选择）"));
        // 清除 empties side 1.
        button(first, QStringLiteral("清除"))->click();
        QCOMPARE(first->findChild<QLabel*>()->text(), QStringLiteral("（未选择）"));
        bool ran = false;
        // In the picker opened by side 2's 🔍 选择, the test searches for 钱 and confirms the first
        // row.
        on_dialog<ResidentSelectDialog>(
            [](ResidentSelectDialog* picker) {
                QCOMPARE(picker->windowTitle(), QStringLiteral("选择居民"));
                picker->search_edit->setText(QStringLiteral("钱"));
                picker->table->setCurrentIndex(picker->model->index(0, 0));
                button(picker, QStringLiteral("确定"))->click();
            },
            &ran);
        button(second, QStringLiteral("🔍 选择"))->click();
        QVERIFY(ran);
        // Side 2 now shows 钱七.
        QCOMPARE(second->findChild<QLabel*>()->text(), QStringLiteral("钱七"));
        dlg.save();
        // The result is not NULL, and since any NULL would make SQLite's || yield NULL, the
        // cleared side must be stored as empty text. Side 2 gets 钱七 and id 4.
        QCOMPARE(db_text(*env,
                         "SELECT household_name_1 || '|' || household_id_1 || '|' || "
                         "household_name_2 || '|' || household_id_2 FROM family_relations"),
                 QStringLiteral("||钱七|4"));
        // The type was not touched, so 表亲 stays.
        QCOMPARE(db_text(*env, "SELECT relation_type FROM family_relations"),
                 QStringLiteral("表亲"));
    }

    void delete_with_row_removed_meanwhile() {
        // Records 1 to 3 each have a custom value, and there is also a custom value for record 2
        // of resident.
        exec_sql(env->db_path(),
                 "INSERT INTO low_income (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                 "INSERT INTO custom_data (table_name, record_id, column_key, value) VALUES "
                 "('low_income', 1, 'custom_1', 'v1'), ('low_income', 2, 'custom_1', 'v2'), "
                 "('low_income', 3, 'custom_1', 'v3'), ('resident', 2, 'custom_1', 'other')");
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // With nothing selected, the clerk is told how to select several rows.
        page->del_record();
        QCOMPARE(scripted->last().text,
                 QStringLiteral("请先选中要删除的记录（可按住Ctrl或Shift多选）"));

        // Rows 0 and 1 are the records 3 and 2; record 3 goes away before the delete.
        page->table->selectionModel()->select(
            QItemSelection(page->model->index(0, 0), page->model->index(1, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Record 3 is deleted outside the page, so the page still shows two rows selected.
        exec_sql(env->db_path(), "DELETE FROM low_income WHERE id = 3");
        // No answers the confirmation, and nothing is deleted.
        scripted->answers = {QMessageBox::No};
        page->del_record();
        // The confirmation counts the two selected rows.
        QCOMPARE(scripted->last().text,
                 QStringLiteral("确定要删除选中的 2 条记录吗？\n\n此操作不可恢复！"));
        QCOMPARE(db_text(*env, "SELECT count(*) FROM low_income"), QStringLiteral("2"));

        // Yes this time. Only record 2 still exists, so one deletion is reported.
        scripted->answers = {QMessageBox::Yes};
        page->del_record();
        QCOMPARE(scripted->messages().last(), QStringLiteral("info|删除成功|已成功删除 1 条记录"));
        QCOMPARE(db_text(*env, "SELECT group_concat(id) FROM low_income"), QStringLiteral("1"));
        // Only low_income's record 2 loses its custom value. Resident's record 2 is matched on the
        // table name too and stays, and record 3's value stays because its record was removed
        // outside the page.
        QCOMPARE(db_text(*env,
                         "SELECT group_concat(table_name || record_id, ',') FROM custom_data "
                         "ORDER BY id"),
                 QStringLiteral("low_income1,low_income3,resident2"));
        // The page reloads to the one remaining row.
        QCOMPARE(column_texts(*page, 0), QStringList{"a"});
        // The log counts the rows actually deleted, not the rows selected.
        QCOMPARE(db_text(*env, "SELECT op_desc FROM sys_log WHERE op_type = '删除'"),
                 QStringLiteral("在低保户批量删除1条记录"));
    }

    void column_layout_dialog() {
        // The clock is fixed, so both custom columns are added within the same second.
        set_clock_for_tests([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)); });
        exec_sql(env->db_path(), "INSERT INTO low_income (name, phone) VALUES ('甲', '130')");
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // The registry labels, kept to compare with after the save and after the reset.
        const QStringList defaults = module("低保户").labels();

        bool ran = false;
        on_dialog<HeaderSettingsDialog>(
            [](HeaderSettingsDialog* dlg) {
                QCOMPARE(dlg->windowTitle(), QStringLiteral("表头设置 - 低保户"));
                QTableWidget* table = dlg->table;
                // One row per registry column of 低保户.
                QCOMPARE(table->rowCount(), 10);
                // Column 1 of each row holds the label edit.
                auto label_at = [table](int row) {
                    return qobject_cast<QLineEdit*>(table->cellWidget(row, 1));
                };
                // Relabel 联系电话 (row 6), hide 身份证号 (row 1).
                label_at(6)->setText(QStringLiteral("  手机  "));
                // Unticking the box in column 0 hides 身份证号.
                table->cellWidget(1, 0)->findChild<QCheckBox*>()->setChecked(false);
                // Two custom columns within the same second stay two.
                dlg->new_column_edit->setText(QStringLiteral("备注2"));
                dlg->add_column();
                dlg->new_column_edit->setText(QStringLiteral("备注3"));
                dlg->add_column();
                QCOMPARE(table->rowCount(), 12);
                // Column 2 holds the generated keys, and they differ even though the clock does
                // not move.
                QVERIFY(table->item(10, 2)->text() != table->item(11, 2)->text());
                // The first row cannot move up, and the last row cannot move down.
                QVERIFY(!button(table->cellWidget(0, 4), QStringLiteral("▲"))->isEnabled());
                QVERIFY(!button(table->cellWidget(11, 4), QStringLiteral("▼"))->isEnabled());
                // move_up(11) puts 备注3 above 备注2.
                dlg->move_up(11);  // 备注3 before 备注2
                dlg->new_column_edit->clear();
                // An empty name is refused with a warning and adds no row.
                dlg->add_column();
                label_at(3)->setText(QString());  // an empty label falls back to the default
                // Saving closes the dialog and applies the layout to the page.
                button(dlg, QStringLiteral("保存设置"))->click();
            },
            &ran);
        page->open_header_settings();
        QVERIFY(ran);
        // The empty-name warning is the only prompt shown.
        QCOMPARE(scripted->messages(), QStringList{"warning|提示|请输入新列名称"});
        // Expected headers are the defaults without 身份证号 at index 1. That moves 联系电话 from index 6
        // to 5, relabelled 手机 with its blanks trimmed. Index 3's emptied label stays the default,
        // and the custom columns follow in their moved order.
        QStringList expected = defaults;
        expected.removeAt(1);
        expected[5] = QStringLiteral("手机");
        expected << "备注3"
                 << "备注2";
        QCOMPARE(headers(*page), expected);
        // Column 5 still shows the phone value, so cells follow the column key, not the old
        // position.
        QCOMPARE(page->model->cell_text(0, 5), QStringLiteral("130"));  // still the phone
        // Column 9 is the new 备注3, which is empty for this record.
        QCOMPARE(page->model->cell_text(0, 9), QString());
        // The layout holds two custom keys.
        QCOMPARE(page->custom_column_keys().size(), 2);

        // Reopened: the hidden column comes after the visible ones, unchecked; "×" removes 备注3.
        ran = false;
        // The queued Yes confirms the removal below.
        scripted->answers = {QMessageBox::Yes};
        on_dialog<HeaderSettingsDialog>(
            [](HeaderSettingsDialog* dlg) {
                QTableWidget* table = dlg->table;
                // Rows 0 to 8 are the shown registry columns, rows 9 and 10 the custom ones with
                // 备注3 first, and row 11 the hidden idcard.
                QCOMPARE(table->rowCount(), 12);
                QCOMPARE(table->item(11, 2)->text(), QStringLiteral("idcard"));
                QVERIFY(!table->cellWidget(11, 0)->findChild<QCheckBox*>()->isChecked());
                // Column 3 marks row 9 as custom.
                QCOMPARE(table->cellWidget(9, 3)->findChild<QLabel*>()->text(),
                         QStringLiteral("自定义"));
                // remove_row asks for confirmation, and the queued Yes lets the removal go ahead.
                dlg->remove_row(9);
                QCOMPARE(table->rowCount(), 11);
                dlg->save();
            },
            &ran);
        page->open_header_settings();
        QVERIFY(ran);
        // The confirmation names the column and says that system columns come back through 恢复默认.
        QCOMPARE(scripted->shown.last().text,
                 QStringLiteral("确定删除列「备注3」？\n删除后可通过「恢复默认」找回系统列。"));
        // 备注2 is now the last header.
        QCOMPARE(headers(*page).last(), QStringLiteral("备注2"));

        // The residents' layout also serves the women register (same table).
        std::unique_ptr<GenericTablePage> residents(make_page("居民信息"));
        QVERIFY(!headers(*residents).contains(QStringLiteral("所属村组")));  // seeded as hidden
        ran = false;
        on_dialog<HeaderSettingsDialog>(
            [](HeaderSettingsDialog* dlg) {
                // Relabels the first residents' column as 名字.
                qobject_cast<QLineEdit*>(dlg->table->cellWidget(0, 1))
                    ->setText(QStringLiteral("名字"));
                dlg->save();
            },
            &ran);
        residents->open_header_settings();
        QVERIFY(ran);
        // A 妇女管理 page made afterwards reads the layout saved for the residents' table.
        std::unique_ptr<GenericTablePage> women(make_page("妇女管理"));
        QCOMPARE(headers(*women).first(), QStringLiteral("名字"));

        // Reset brings back the registry's columns.
        ran = false;
        // Yes confirms the reset.
        scripted->answers = {QMessageBox::Yes};
        on_dialog<HeaderSettingsDialog>(
            [](HeaderSettingsDialog* dlg) { button(dlg, QStringLiteral("恢复默认"))->click(); },
            &ran);
        page->open_header_settings();
        QVERIFY(ran);
        // The registry labels are back.
        QCOMPARE(headers(*page), defaults);
        // Reset deletes the table's saved layout rows rather than storing the defaults.
        QCOMPARE(
            db_text(*env, "SELECT count(*) FROM column_config WHERE table_name = 'low_income'"),
            QStringLiteral("0"));
    }

    // Two visible columns with one label would share one input of the editor and one header of
    // the import: the dialog refuses a repeated label, whether added or typed over another.
    void column_dialog_refuses_repeated_labels() {
        // 残疾人 already has a column labelled 备注.
        std::unique_ptr<GenericTablePage> page(make_page("残疾人"));
        bool ran = false;
        on_dialog<HeaderSettingsDialog>(
            [](HeaderSettingsDialog* dlg) {
                const int rows = dlg->table->rowCount();
                dlg->new_column_edit->setText(QStringLiteral("备注"));
                // The repeated name is refused, and no row is added.
                dlg->add_column();
                QCOMPARE(dlg->table->rowCount(), rows);
                // Row 5 is 残疾证号, and it is given another column's label.
                qobject_cast<QLineEdit*>(dlg->table->cellWidget(5, 1))
                    ->setText(QStringLiteral("手机号"));  // 残疾证号 relabelled
                // Save is refused while two labels match, and the dialog stays open.
                dlg->save();
                QVERIFY(dlg->isVisible());
                // Rejecting closes the dialog without saving.
                dlg->reject();
            },
            &ran);
        page->open_header_settings();
        QVERIFY(ran);
        // One warning for the refused add and one for the refused save, in that order.
        QCOMPARE(scripted->messages(),
                 (QStringList{"warning|提示|已有名为「备注」的列，请换一个名称",
                              "warning|提示|列名「手机号」重复，请修改后再保存"}));
        // Nothing reached the page, so the headers stay the registry's.
        QCOMPARE(headers(*page), module("残疾人").labels());
    }

    void detail_edit_cancel_save() {
        exec_sql(env->db_path(), "INSERT INTO low_income (name, phone) VALUES ('甲', '130')");
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // With no current row, the detail asks for a selection.
        page->view_detail();
        QCOMPARE(scripted->last().text, QStringLiteral("请先选中一条记录"));
        page->table->setCurrentIndex(page->model->index(0, 0));
        bool ran = false;
        on_dialog<PageDetailDialog>(
            [](PageDetailDialog* dlg) {
                QCOMPARE(dlg->windowTitle(), QStringLiteral("低保户 - 详情查看"));
                QPushButton* edit = button(dlg, QStringLiteral("✏️ 编辑"));
                QPushButton* save = button(dlg, QStringLiteral("💾 保存"));
                QVERIFY(save->isHidden());
                // value_edits follow layout order, so index 6 is the phone.
                QLineEdit* phone = dlg->value_edits().at(6);
                QVERIFY(phone->isReadOnly());
                // 编辑 unlocks the boxes and changes its text to 取消.
                edit->click();
                QCOMPARE(edit->text(), QStringLiteral("取消"));
                QVERIFY(!phone->isReadOnly() && !save->isHidden());
                phone->setText(QStringLiteral(" 131 "));
                edit->click();  // 取消: save hidden, text kept
                QVERIFY(save->isHidden() && phone->isReadOnly());
                QCOMPARE(edit->text(), QStringLiteral("✏️ 编辑"));
                // Editing again shows the text typed before the cancel.
                edit->click();
                QCOMPARE(phone->text(), QStringLiteral(" 131 "));
                // Saving locks the form again.
                save->click();
                QVERIFY(save->isHidden());
            },
            &ran);
        page->on_double_clicked(page->model->index(0, 9));  // supporters: no dialog installed
        QVERIFY(ran);
        QCOMPARE(scripted->messages().last(), QStringLiteral("info|提示|保存成功"));
        // The blanks typed around 131 are trimmed before it is stored.
        QCOMPARE(db_text(*env, "SELECT phone FROM low_income"), QStringLiteral("131"));
        // The page reloads after the detail saves.
        QCOMPARE(page->model->cell_text(0, 6), QStringLiteral("131"));
    }

    // The detail writes the boxes the clerk changed, custom values included: a change stored
    // meanwhile stays, an empty custom column stays without a value, and a box changed back in a
    // second save is written back.
    void detail_writes_changed_boxes() {
        exec_sql(
            env->db_path(),
            "INSERT INTO low_income (id, name, phone, address) VALUES (1, '甲', '130', '旧址');"
            "INSERT INTO custom_data (table_name, record_id, column_key, value) "
            "VALUES ('low_income', 1, 'custom_1', '旧值')");
        // A saved layout: every registry column, followed by two custom keys, custom_1 and
        // custom_2.
        QList<ColumnEntry> layout;
        for (const ModuleColumn& column : module("低保户").columns)
            layout << ColumnEntry{column.column, column.label, true, false, std::nullopt};
        layout << ColumnEntry{"custom_1", "备注2", true, true, std::nullopt}
               << ColumnEntry{"custom_2", "帮扶措施", true, true, std::nullopt};
        // Saved for admin, the user that init set.
        QVERIFY(save_column_config(QStringLiteral("admin"), QStringLiteral("low_income"), layout));
        std::unique_ptr<GenericTablePage> page(make_page("低保户"));
        // custom_1 sits second to last.
        const int custom = page->columns.size() - 2;
        QCOMPARE(page->columns.at(custom).column, QStringLiteral("custom_1"));
        page->table->setCurrentIndex(page->model->index(0, 0));
        bool ran = false;
        on_dialog<PageDetailDialog>(
            [&](PageDetailDialog* dlg) {
                // The detail shows the stored custom value.
                QCOMPARE(dlg->value_edits().at(custom)->text(), QStringLiteral("旧值"));
                button(dlg, QStringLiteral("✏️ 编辑"))->click();
                dlg->value_edits().at(custom)->setText(QStringLiteral("新值"));
                // A change made elsewhere while the edit is open.
                exec_sql(env->db_path(), "UPDATE low_income SET address = '新址'");
                button(dlg, QStringLiteral("💾 保存"))->click();
                // Only custom_1 is stored; the empty, untouched custom_2 gets no row.
                QCOMPARE(db_text(*env,
                                 "SELECT group_concat(column_key || '=' || value) FROM "
                                 "custom_data"),
                         QStringLiteral("custom_1=新值"));
                // Phone and address were not changed in the detail, so 新址 stays.
                QCOMPARE(db_text(*env, "SELECT phone || '|' || address FROM low_income"),
                         QStringLiteral("130|新址"));
                button(dlg, QStringLiteral("✏️ 编辑"))->click();
                // Changing back to 旧值 is a change from what was last saved, so the second save
                // writes it.
                dlg->value_edits().at(custom)->setText(QStringLiteral("旧值"));
                button(dlg, QStringLiteral("💾 保存"))->click();
            },
            &ran);
        page->view_detail();
        QVERIFY(ran);
        // One success message per save.
        QCOMPARE(scripted->messages(), (QStringList{"info|提示|保存成功", "info|提示|保存成功"}));
        QCOMPARE(db_text(*env, "SELECT group_concat(column_key || '=' || value) FROM custom_data"),
                 QStringLiteral("custom_1=旧值"));
        // The page shows the value from the second save.
        QCOMPARE(page->model->cell_text(0, custom), QStringLiteral("旧值"));
    }

    void supporters_double_click_through_hook() {
        // One row whose supporters value is NULL.
        exec_sql(env->db_path(), "INSERT INTO low_income (name, supporters) VALUES ('甲', NULL)");
        TestContext context;
        std::unique_ptr<GenericTablePage> page(make_page("低保户", &context));
        // The hook receives the stored JSON and returns new JSON, or nothing to keep the value.
        // Here it answers only for empty input, which also shows that a NULL value reaches it as
        // empty text.
        context.supporters = [](QWidget*, const QString& json) -> std::optional<QString> {
            if (!json.isEmpty()) return std::nullopt;
            return QStringLiteral(R"([{"name": "子女甲", "idcard": "", "relation": "儿子"}, )"
                                  R"({"name": "配偶", "idcard": "", "relation": "配偶"}])");
        };
        // Double-clicking column 9 runs the hook and saves what it returns.
        page->on_double_clicked(page->model->index(0, 9));
        QCOMPARE(scripted->messages().last(), QStringLiteral("info|提示|赡养抚养扶养人信息已保存"));
        // The summary shows the first name and counts both entries.
        QCOMPARE(page->model->cell_text(0, 9), QStringLiteral("子女甲等2人"));
        // The stored value is the JSON the hook returned.
        QVERIFY(
            db_text(*env, "SELECT supporters FROM low_income").contains(QStringLiteral("子女甲")));

        // Under another label the column opens the detail like any other.
        exec_sql(env->db_path(),
                 "INSERT INTO column_config (user_name, table_name, column_key, display_name, "
                 "order_index, visible, is_custom) VALUES ('admin', 'low_income', 'supporters', "
                 "'扶养人', 0, 1, 0)");
        // A layout row puts supporters first, under the label 扶养人.
        std::unique_ptr<GenericTablePage> relabelled(make_page("低保户", &context));
        QCOMPARE(headers(*relabelled).first(), QStringLiteral("扶养人"));
        bool ran = false;
        on_dialog<PageDetailDialog>([](PageDetailDialog*) {}, &ran);
        // Under this label, a double-click opens the detail and not the hook.
        relabelled->on_double_clicked(relabelled->model->index(0, 0));
        QVERIFY(ran);
    }

    void generic_record_detail_keeps_link() {
        // Record 5, linked to household id '12'.
        exec_sql(env->db_path(),
                 "INSERT INTO moved_out_children (id, name, gender, household_name, household_id) "
                 "VALUES (5, '小红', '女', '王五', '12')");
        const ModuleEntry& entry = module("迁出子女");
        bool edited = false;
        bool ran = false;
        // The detail is a plain QDialog. Its 编辑 button opens a GenericAddDialog, which a nested
        // on_dialog handles.
        on_dialog<QDialog>(
            [&ran](QDialog* detail) {
                QCOMPARE(detail->windowTitle(), QStringLiteral("迁出子女 - 详情查看"));
                on_dialog<GenericAddDialog>(
                    [](GenericAddDialog* dlg) {
                        // The editor restores the household link from the stored id.
                        QCOMPARE(dlg->links.at(QStringLiteral("household_name")).id,
                                 QStringLiteral("12"));
                        QCOMPARE(qobject_cast<QComboBox*>(dlg->input(QStringLiteral("性别")))
                                     ->currentText(),
                                 QStringLiteral("女"));
                        button(dlg, QStringLiteral("保存"))->click();
                    },
                    &ran);
                button(detail, QStringLiteral("✏️ 编辑"))->click();
            },
            &ran);
        // The callback runs once the edit is saved.
        helintong::_show_generic_record_detail(entry.table, entry.columns, 5, entry.name, nullptr,
                                               [&edited] { edited = true; });
        QVERIFY(ran);
        QVERIFY(edited);
        // The link's name and id survive the save.
        QCOMPARE(
            db_text(*env, "SELECT household_name || '|' || household_id FROM moved_out_children"),
            QStringLiteral("王五|12"));

        // An id with no record gives a warning.
        helintong::_show_generic_record_detail(entry.table, entry.columns, 99, entry.name, nullptr);
        QCOMPARE(scripted->messages().last(), QStringLiteral("warning|提示|未找到该记录"));
    }

    void connected_master_gets_changes() {
        FakeMaster master;
        TestContext context;
        // The context's link is the fake master, so page actions reach it.
        context.link = &master;
        // Record 7, the only row.
        exec_sql(env->db_path(), "INSERT INTO low_income (id, name) VALUES (7, 'a')");
        std::unique_ptr<GenericTablePage> page(make_page("低保户", &context));
        page->table->setCurrentIndex(page->model->index(0, 0));
        bool ran = false;
        on_dialog<GenericAddDialog>(
            [](GenericAddDialog* dlg) {
                qobject_cast<QLineEdit*>(dlg->input(QStringLiteral("姓名")))
                    ->setText(QStringLiteral("b"));
                button(dlg, QStringLiteral("保存"))->click();
            },
            &ran);
        // Editing saves locally and then submits to the master, which refuses.
        page->edit_record();
        QVERIFY(ran);
        // The record stays saved locally; the refusal is shown as a warning.
        QCOMPARE(master.submitted.size(), 1);
        // The first prompt is a warning titled 同步提示 that carries the master's message.
        QCOMPARE(scripted->messages().first().section(QLatin1Char('|'), 0, 1),
                 QStringLiteral("warning|同步提示"));
        QVERIFY(scripted->messages().first().contains(QStringLiteral("主账号离线")));

        // Selecting all picks row 0, which is record 7.
        page->table->selectAll();
        scripted->answers = {QMessageBox::Yes};
        page->del_record();
        // The delete is forwarded to the master with the table and id.
        QCOMPARE(master.deleted, QStringList{"low_income:7"});
        // The success message adds that the master deletes the record only after review.
        QCOMPARE(scripted->messages().last(),
                 QStringLiteral("info|删除成功|已成功删除 1 条记录\n\n删除请求已提交主账号审核，"
                                "审核通过后主账号数据才会删除"));

        // "同步" of a connected sub-account pulls the page's table and reports the outcome.
        context.user.role = QStringLiteral("sub_user");
        // A successful pull is reported as info with the master's text.
        master.pull_result = {true, QStringLiteral("同步成功：新增 1 条，更新 0 条")};
        page->sync_from_master();
        // The page pulls only its own table.
        QCOMPARE(master.pulled, QStringList{"low_income"});
        QCOMPARE(scripted->messages().last(),
                 QStringLiteral("info|同步完成|同步成功：新增 1 条，更新 0 条"));
        // A failed pull is reported as an error with the master's text.
        master.pull_result = {false, QStringLiteral("同步异常：超时")};
        page->sync_from_master();
        QCOMPARE(scripted->messages().last(), QStringLiteral("error|同步失败|同步异常：超时"));
    }

    void main_window_searches_a_register_page() {
        exec_sql(env->db_path(),
                 "INSERT INTO low_income (name) VALUES ('张三'), ('O''Brien'), ('李四')");
        // An admin window, whose pages are kept in module_pages by module name.
        MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        // The window lives on the stack, so closing it must not delete it.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        auto* page = qobject_cast<GenericTablePage*>(
            window.stack->module_pages.value(QStringLiteral("低保户")));
        QVERIFY(page);
        QCOMPARE(page->context(), &window.context());  // the window serves its pages
        window.switch_to_page_by_name(QStringLiteral("低保户"));
        // The window's search reaches the current page.
        window._search_in_current_page(QStringLiteral("O'B"));
        QCOMPARE(column_texts(*page, 0), QStringList{"O'Brien"});

        // "同步": the administrator needs none, a page outside a window cannot, and an
        // unconnected sub-account is told to connect first.
        button(page, QStringLiteral("同步"))->click();
        // An admin is told that syncing is not needed.
        QCOMPARE(
            scripted->messages().last(),
            QStringLiteral("info|提示|主账号无需同步\n子账号新增/修改的数据已实时提交到主账号"));
        std::unique_ptr<GenericTablePage> loose(make_page("低保户"));
        // A page made outside any window has no context through which to reach a master.
        loose->sync_from_master();
        QCOMPARE(scripted->messages().last(), QStringLiteral("warning|提示|无法获取主窗口"));
        // A sub_user window with 低保户 in its list and no master connection.
        MainWin sub(QStringLiteral("clerk"), QStringLiteral("sub_user"),
                    QStringLiteral("[\"低保户\"]"), 2);
        // Also a stack object, so closing it must not delete it.
        sub.setAttribute(Qt::WA_DeleteOnClose, false);
        qobject_cast<GenericTablePage*>(sub.stack->module_pages.value(QStringLiteral("低保户")))
            ->sync_from_master();
        // It is told to connect from the 数据同步 page first.
        QCOMPARE(scripted->messages().last(),
                 QStringLiteral("warning|提示|未连接主账号\n请先在「数据同步」页面连接主账号"));
    }

    void page_factory_uses_generic_page() {
        // Every registry module is built through the page factory.
        for (const ModuleEntry& entry : MODULES) {
            std::unique_ptr<QWidget> page(create_module_page(entry, nullptr));
            // These three modules have their own pages; every other module uses GenericTablePage.
            const bool own = QStringList{"村组管理", "财务报表", "报账单"}.contains(entry.name);
            // The page is something other than a GenericTablePage exactly for those three.
            QCOMPARE(qobject_cast<GenericTablePage*>(page.get()) == nullptr, own);
        }
    }

private:
    std::unique_ptr<TestDataDir> env;
    // Replaced in init and dropped first in cleanup.
    std::unique_ptr<ScriptedPrompts> scripted;
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestRegisterPage)
#include "tst_register_page.moc"
