// The residents, households, women and family lookup pages and the register page's spreadsheet
// buttons, driven offscreen on a temporary database with scripted prompts.
#include "core/current_user.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "records/generic_add_dialog.h"
#include "records/register_table_model.h"
#include "records/register_transfer.h"
#include "residents/family_lookup_pages.h"
#include "residents/household_page.h"
#include "residents/resident_page.h"
#include "shell/page_factory.h"
#include "ui/prompts.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {

const ModuleEntry& module(const char* name) {
    return *find_module(QString::fromUtf8(name));
}

template <class Page>
std::unique_ptr<Page> make(const char* name) {
    const ModuleEntry& entry = module(name);
    return std::make_unique<Page>(entry.name, entry.columns, entry.table);
}

QStringList column_texts(const GenericTablePage& page, const QString& label) {
    const int column = int(page.labels().indexOf(label));
    QStringList out;
    for (int r = 0; r < page.model->rowCount(); ++r) out << page.model->cell_text(r, column);
    return out;
}

QStringList toolbar_texts(const GenericTablePage& page) {
    QStringList out;
    for (int i = 0; i < page.toolbar_layout->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(page.toolbar_layout->itemAt(i)->widget()))
            out << button->text();
    return out;
}

QString button_before_header(const GenericTablePage& page) {
    const QStringList texts = toolbar_texts(page);
    const int at = int(texts.indexOf(QStringLiteral("表头设置")));
    return at > 0 ? texts.at(at - 1) : QString();
}

// Runs `step` on the record editor once it is shown modally (the caller then opens it), then
// presses "保存".
void on_editor(std::function<void(GenericAddDialog*)> step, bool* ran) {
    on_dialog<GenericAddDialog>(
        [step](GenericAddDialog* dlg) {
            step(dlg);
            if (QPushButton* save = button(dlg, QStringLiteral("保存"))) save->click();
        },
        ran);
}

void set_text(GenericAddDialog* dlg, const QString& label, const QString& text) {
    qobject_cast<QLineEdit*>(dlg->input(label))->setText(text);
}

}  // namespace

class TestResidentsPages : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataDir> env;
    std::unique_ptr<ScriptedPrompts> scripted;

    QString db_text(const QString& sql, const QVariantList& params = {}) {
        return query_scalar(env->db_path(), sql, params).toString();
    }
    void sql(const QString& text) { exec_sql(env->db_path(), text); }

private slots:
    void init() {
        env = std::make_unique<TestDataDir>();
        init_db();
        CURRENT_USER.set(QStringLiteral("admin"));
        scripted = std::make_unique<ScriptedPrompts>();
    }
    void cleanup() {
        scripted.reset();
        env.reset();
    }

    // Export, template and import through the page's buttons: the file read back adds nothing
    // new, the emptied register gets every record back, and households follow the import.
    void spreadsheet_buttons_round_trip() {
        sql("INSERT INTO resident (name, idcard, gender, house_no, relation, bank_name) VALUES "
            "('张三', '110', '男', '3号', '户主', '农行'), ('李四', '220', '女', '三号', '妻子', "
            "NULL), "
            "('王五', '330', '男', '5号', '户主', '')");
        auto page = make<ResidentPage>("居民信息");
        for (const char* ext : {"xlsx", "csv"}) {
            const QString path = env->root() + QStringLiteral("/residents.") + ext;
            scripted->clear();
            scripted->file_answers = {path};
            page->export_file();
            QCOMPARE(scripted->shown.first().title, QStringLiteral("导出表格"));
            QCOMPARE(scripted->last().title, QStringLiteral("导出成功"));
            QVERIFY(scripted->last().text.startsWith(QStringLiteral("已导出 3 条记录")));

            sql("DELETE FROM resident");
            sql("DELETE FROM household");
            page->load_data();
            QCOMPARE(page->model->rowCount(), 0);
            scripted->clear();
            scripted->file_answers = {path};
            page->import_file();
            QVERIFY2(scripted->last().text.contains(QStringLiteral("新增：3 条")),
                     qPrintable(scripted->last().text));
            QCOMPARE(page->model->rowCount(), 3);  // relisted
            QCOMPARE(column_texts(*page, "姓名"),
                     (QStringList{"王五", "李四", "张三"}));  // order kept
            QCOMPARE(db_text("SELECT bank_name FROM resident WHERE name='张三'"), "农行");
            // The change hook derived the households of the imported house numbers.
            QCOMPARE(db_text("SELECT family_count FROM household WHERE head_name='张三'"), "2");
            QCOMPARE(db_text("SELECT COUNT(*) FROM household"), "2");

            // The same file again: every row is a duplicate.
            scripted->clear();
            scripted->file_answers = {path};
            page->import_file();
            QVERIFY2(scripted->last().text.contains(QStringLiteral("新增：0 条")),
                     qPrintable(scripted->last().text));
            QVERIFY(scripted->last().text.contains(QStringLiteral("跳过重复/示例：3 条")));
        }

        // Template with its example row: the example is skipped, the filled row added.
        const QString tpl = env->root() + QStringLiteral("/tpl.csv");
        scripted->clear();
        scripted->file_answers = {tpl};
        page->download_template();
        QCOMPARE(scripted->shown.first().title, QStringLiteral("下载导入模板"));
        QCOMPARE(scripted->last().title, QStringLiteral("模板已生成"));
        QFile file(tpl);
        QVERIFY(file.open(QIODevice::Append));
        file.write("赵六,440,女,,,,,,,,,\r\n");
        file.close();
        scripted->clear();
        scripted->file_answers = {tpl};
        page->import_file();
        QVERIFY(scripted->last().text.contains(QStringLiteral("新增：1 条")));
        QVERIFY(scripted->last().text.contains(QStringLiteral("跳过重复/示例：1 条")));

        // A cancelled dialog does nothing; an .xls file is refused.
        scripted->clear();
        page->import_file();
        QCOMPARE(scripted->messages(), QStringList());
        scripted->file_answers = {env->root() + QStringLiteral("/old.xls")};
        page->import_file();
        QCOMPARE(scripted->last().title, QStringLiteral("格式不支持"));
    }

    // The window gets the pages of their modules, and the residents page's hook declines ids
    // that name no resident (the window then searches for them).
    void factory_and_window_hook() {
        const QList<std::pair<const char*, const char*>> cases = {
            {"居民信息", "ResidentPage"},
            {"居户档案", "HouseholdPage"},
            {"妇女管理", "WomenPage"},
            {"临时救助", "FamilyMemberLookupPage"},
            {"就业务工", "FamilyMemberLookupPage"},
            {"养老注销", "FamilyMemberLookupPage"},
            {"应征入伍", "FamilyMemberLookupPage"},
            {"学生管理", "FamilyMemberLookupPage"},
            {"低保户", "GenericTablePage"}};
        for (const auto& [name, class_name] : cases) {
            std::unique_ptr<QWidget> page(create_module_page(module(name), nullptr));
            QCOMPARE(page->metaObject()->className(), class_name);
        }
        auto page = make<ResidentPage>("居民信息");
        QVERIFY(page->metaObject()->indexOfMethod("open_resident_detail(QVariant)") >= 0);
        QVERIFY(!page->open_resident_detail(QVariant(QStringLiteral("张三"))));
        QVERIFY(!page->open_resident_detail(QVariant(qint64(42))));
        QCOMPARE(scripted->messages(), QStringList());
    }

    // The first screen holds the newest 2000 residents; a keyword reaches older ones. Hidden
    // columns stay in the model; the ID-card mark comes from the newest photo row.
    void resident_listing() {
        sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
            "INSERT INTO resident (name, idcard, house_no) SELECT '居民' || i, 'ID' || i, i || "
            "'号' "
            "FROM n");
        sql("INSERT INTO id_card_photos (resident_id, front_photo, back_photo) VALUES "
            "(2100, 'f.jpg', ''), (2099, '', 'b.jpg'), (2098, 'f.jpg', ''), (2098, '', '')");
        auto page = make<ResidentPage>("居民信息");
        QAbstractItemModelTester tester(page->model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(page->model->rowCount(), ResidentPage::LIST_LIMIT);
        const int name = int(page->labels().indexOf("姓名"));
        QCOMPARE(page->model->cell_text(0, name), QStringLiteral("居民2100 🪪"));
        QCOMPARE(page->model->data(page->model->index(0, name), Qt::ToolTipRole).toString(),
                 QStringLiteral("已上传身份证照片"));
        QCOMPARE(page->model->cell_text(1, name), QStringLiteral("居民2099 🪪"));
        // Its newest row has no file any more.
        QCOMPARE(page->model->cell_text(2, name), QStringLiteral("居民2098"));
        QCOMPARE(page->model->data(page->model->index(2, name), Qt::ToolTipRole).toString(),
                 QStringLiteral("居民2098"));

        for (const char* label : {"开户行", "银行卡号"})
            QVERIFY(page->table->isColumnHidden(int(page->labels().indexOf(label))));
        QVERIFY(!page->table->isColumnHidden(name));

        page->search_edit->setText(QStringLiteral("居民7"));
        page->load_data();
        QVERIFY(column_texts(*page, "姓名").contains(QStringLiteral("居民7")));
        QCOMPARE(button_before_header(*page), QStringLiteral("🔄 同步居户档案"));
    }

    // Households derived on listing: 十二号 and 12号 are different houses; 3号 and 三号 one.
    // A hand-entered head name stays until a head resident arrives.
    void household_listing_derives() {
        sql("INSERT INTO resident (name, house_no, relation, phone) VALUES "
            "('甲', '十二号', '户主', '131'), ('乙', '12号', '儿子', '132'), "
            "('丙', ' 3号', '女儿', ''), ('丁', '三号', '孙子', '')");
        auto page = make<HouseholdPage>("居户档案");
        QAbstractItemModelTester tester(page->model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(page->model->rowCount(), 3);
        QCOMPARE(db_text("SELECT head_name || '/' || family_count || '/' || phone FROM household "
                         "WHERE house_no='十二号'"),
                 "甲/1/131");
        QCOMPARE(db_text("SELECT COALESCE(head_name, '') || '/' || family_count FROM household "
                         "WHERE house_no='12号'"),
                 "/1");
        QCOMPARE(db_text("SELECT family_count FROM household WHERE house_no=' 3号'"), "2");

        sql("UPDATE household SET head_name='手填' WHERE house_no=' 3号'");
        sql("INSERT INTO resident (name, house_no, relation) VALUES ('戊', '3号', '女婿')");
        page->load_data();
        QCOMPARE(db_text("SELECT head_name || '/' || family_count FROM household WHERE "
                         "house_no=' 3号'"),
                 "手填/3");
        sql("INSERT INTO resident (name, house_no, relation, phone) VALUES "
            "('己', '3 号', '户主', '139')");
        page->load_data();
        QCOMPARE(db_text("SELECT head_name || '/' || family_count || '/' || phone FROM household "
                         "WHERE house_no=' 3号'"),
                 "己/4/139");

        // A household deleted by hand comes back with an empty address.
        sql("UPDATE household SET address='村东' WHERE house_no='十二号'");
        sql("DELETE FROM household WHERE house_no='十二号'");
        page->load_data();
        QCOMPARE(db_text("SELECT COALESCE(address, '') FROM household WHERE house_no='十二号'"),
                 "");
        QCOMPARE(page->model->rowCount(), 3);
    }

    // Deleting residents on the residents page re-derives their houses: a house left without
    // residents loses its household only when it has no head name.
    void resident_delete_derives_households() {
        sql("INSERT INTO resident (name, house_no, relation) VALUES "
            "('甲', '7号', '儿子'), ('乙', '8号', '户主')");
        auto page = make<ResidentPage>("居民信息");
        page->sync_households();
        QCOMPARE(scripted->last().title, QStringLiteral("同步完成"));
        QCOMPARE(scripted->last().text, QStringLiteral("已同步 2/2 户居户档案"));
        QCOMPARE(db_text("SELECT COUNT(*) FROM household"), "2");

        page->table->selectAll();
        scripted->answers = {QMessageBox::Yes};
        page->del_record();
        QCOMPARE(scripted->last().title, QStringLiteral("删除成功"));
        QCOMPARE(page->model->rowCount(), 0);
        // 7号 had no head name and is gone; 8号 keeps its head name and stays.
        QCOMPARE(db_text("SELECT group_concat(house_no) FROM household"), "8号");
    }

    // A household sync that fails half-way changes no household, and the page says it failed.
    void failed_household_sync_is_shown_and_changes_nothing() {
        sql("INSERT INTO household (head_name, family_count, house_no) "
            "VALUES ('旧户主', '1', '1号');"
            "INSERT INTO resident (name, house_no, relation) VALUES "
            "('甲', '1号', '户主'), ('乙', '1号', '妻子'), ('丙', '2号', '户主'), "
            "('丁', '3号', '户主');"
            "CREATE TRIGGER refuse BEFORE INSERT ON household WHEN NEW.house_no = '3号' "
            "BEGIN SELECT RAISE(ABORT, '拒绝写入居户'); END");
        auto page = make<ResidentPage>("居民信息");
        page->sync_households();
        QCOMPARE(scripted->messages(),
                 QStringList{"error|同步失败|居户档案同步失败，详见 sync_log.txt"});
        QCOMPARE(db_text("SELECT group_concat(head_name || '/' || family_count || '/' || house_no, "
                         "';') FROM household"),
                 "旧户主/1/1号");
    }

    // The detail of a household: members under exactly its house number, heads first; the
    // head's moved-out children and related households.
    void household_detail_sections() {
        sql("INSERT INTO resident (id, name, house_no, relation, idcard) VALUES "
            "(1, '乙', '9号', '儿子', '2'), (2, '甲', '9号', '户主', '1'), "
            "(3, '丙', '9 号', '女儿', '3')");
        sql("INSERT INTO moved_out_children (household_id, name, gender) VALUES ('2', '丁', '女')");
        sql("INSERT INTO family_relations (household_id_1, household_name_1, household_id_2, "
            "household_name_2, relation_type) VALUES ('5', '戊', '2', '甲', '兄弟')");
        struct Probe : HouseholdPage {
            using HouseholdPage::build_extra_detail_content;
            using HouseholdPage::HouseholdPage;
        };
        auto page = make<Probe>("居户档案");
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        LabelValues detail;
        for (const ModuleColumn& c : page->columns)
            detail << qMakePair(c.label, c.column == "house_no" ? QString("9号") : QString());
        page->build_extra_detail_content(detail, layout);
        auto* members = host.findChild<QTableWidget*>("family_members_table");
        QVERIFY(members);
        QCOMPARE(members->rowCount(), 2);  // "9 号" is another text
        QCOMPARE(members->item(0, 0)->text(), QStringLiteral("甲"));
        auto* children = host.findChild<QTableWidget*>("moved_out_table");
        QVERIFY(children);
        QCOMPARE(children->item(0, 0)->text(), QStringLiteral("丁"));
        auto* relations = host.findChild<QTableWidget*>("relations_table");
        QVERIFY(relations);
        QCOMPARE(relations->item(0, 0)->text(), QStringLiteral("戊"));

        // No member under the number: the hint and nothing more.
        QWidget empty_host;
        auto* empty_layout = new QVBoxLayout(&empty_host);
        for (auto& pair : detail)
            if (page->column_for(pair.first) == "house_no") pair.second = "99号";
        page->build_extra_detail_content(detail, empty_layout);
        QVERIFY(!empty_host.findChild<QTableWidget*>());
        bool hint = false;
        for (QLabel* label : empty_host.findChildren<QLabel*>())
            hint = hint || label->text() == QStringLiteral("暂无家庭成员");
        QVERIFY(hint);
    }

    void household_member_count_rule() {
        sql("INSERT INTO resident (name, house_no) VALUES ('a', '4号'), ('b', '4号'), ('c', "
            "'四号')");
        sql("INSERT INTO household (head_name, house_no, family_count) VALUES ('x', '4号', '9')");
        QCOMPARE(set_household_member_count("4号"), 2);
        QCOMPARE(db_text("SELECT family_count FROM household WHERE house_no='4号'"), "2");
        QCOMPARE(set_household_member_count("6号"), 0);
    }

    // The women page lists gender exactly "女"; the keyword combines with AND.
    void women_page_filter() {
        sql("INSERT INTO resident (name, gender) VALUES ('王芳', '女'), ('李娜', '女 '), "
            "('张伟', '男'), ('王强', '男')");
        auto page = make<WomenPage>("妇女管理");
        QCOMPARE(column_texts(*page, "姓名"), QStringList{"王芳"});
        page->search_edit->setText(QStringLiteral("王"));
        page->load_data();
        QCOMPARE(column_texts(*page, "姓名"), QStringList{"王芳"});
    }

    // Through the editor: the women page presets the gender; adding and editing residents
    // derive the old and the new house numbers; the households editor's count rule.
    void editor_hooks() {
        auto women = make<WomenPage>("妇女管理");
        bool ran = false;
        on_editor(
            [](GenericAddDialog* dlg) {
                QCOMPARE(dlg->input_text(QStringLiteral("性别")), QStringLiteral("女"));
                set_text(dlg, QStringLiteral("姓名"), QStringLiteral("王芳"));
            },
            &ran);
        women->add_record();
        QVERIFY(ran);
        QCOMPARE(db_text("SELECT gender FROM resident WHERE name='王芳'"), "女");
        QCOMPARE(column_texts(*women, "姓名"), QStringList{"王芳"});

        auto residents = make<ResidentPage>("居民信息");
        ran = false;
        on_editor(
            [](GenericAddDialog* dlg) {
                set_text(dlg, QStringLiteral("姓名"), QStringLiteral("赵一"));
                set_text(dlg, QStringLiteral("门牌号"), QStringLiteral("二十号"));
                set_text(dlg, QStringLiteral("与户主关系"), QStringLiteral("户主"));
            },
            &ran);
        residents->add_record();
        QVERIFY(ran);
        QCOMPARE(db_text("SELECT head_name || '/' || family_count FROM household WHERE "
                         "house_no='二十号'"),
                 "赵一/1");

        // Moving the only resident to another number: the old household keeps its head name,
        // the new number gets its own household.
        residents->search_edit->setText(QStringLiteral("赵一"));
        residents->load_data();
        residents->table->setCurrentIndex(residents->model->index(0, 0));
        ran = false;
        on_editor(
            [](GenericAddDialog* dlg) {
                set_text(dlg, QStringLiteral("门牌号"), QStringLiteral("21号"));
            },
            &ran);
        residents->edit_record();
        QVERIFY(ran);
        QCOMPARE(db_text("SELECT group_concat(house_no, ',') FROM (SELECT house_no FROM household "
                         "ORDER BY id)"),
                 "二十号,21号");

        // The households editor sets the count from residents with exactly that number.
        sql("INSERT INTO resident (name, house_no) VALUES ('钱二', '21号')");
        auto households = make<HouseholdPage>("居户档案");
        households->table->setCurrentIndex(households->model->index(0, 0));  // 21号, newest
        ran = false;
        on_editor(
            [](GenericAddDialog* dlg) {
                QCOMPARE(dlg->input_text(QStringLiteral("门牌号")), QStringLiteral("21号"));
                set_text(dlg, QStringLiteral("户籍地址"), QStringLiteral("村西"));
            },
            &ran);
        households->edit_record();
        QVERIFY(ran);
        QCOMPARE(db_text("SELECT family_count || '/' || address FROM household WHERE "
                         "house_no='21号'"),
                 "2/村西");
        QCOMPARE(db_text("SELECT op_desc || '|' || COALESCE(op_module, '') FROM sys_log ORDER BY "
                         "id DESC LIMIT 1"),
                 "在居户档案编辑记录|");
    }

    // The family of a record's person: exactly the same house number text, in id order.
    void family_lookup() {
        sql("INSERT INTO resident (name, idcard, house_no, relation) VALUES "
            "('父', 'A1', '3号', '户主'), ('子', 'A2', '3号', '儿子'), ('女', 'A3', '3 号', "
            "'女儿'), "
            "('单', 'B1', '', '户主')");
        sql("INSERT INTO student (name, id_card) VALUES ('子', 'A2'), ('外', 'Z9'), ('空', '')");
        auto page = make<FamilyMemberLookupPage>("学生管理");
        QCOMPARE(button_before_header(*page), QStringLiteral("👨👩👧 查看家庭成员"));

        FamilyMemberDialog found(QStringLiteral("A2"));
        QCOMPARE(found.windowTitle(), QStringLiteral("家庭成员"));
        QCOMPARE(found.table()->rowCount(), 2);
        QCOMPARE(found.table()->item(0, 0)->text(), QStringLiteral("父"));
        QCOMPARE(scripted->messages(), QStringList());

        FamilyMemberDialog unknown(QStringLiteral("Z9"));
        QCOMPARE(unknown.table()->rowCount(), 0);
        QCOMPARE(scripted->last().text, QStringLiteral("未找到身份证号为 Z9 的居民记录"));
        FamilyMemberDialog no_house(QStringLiteral("B1"));
        QCOMPARE(scripted->last().text, QStringLiteral("居民 单 未填写门牌号，无法关联家庭成员"));

        // From the page: no row, and a record without an ID number.
        scripted->clear();
        page->show_family_members();
        QCOMPARE(scripted->last().text, QStringLiteral("请先选中一行"));
        page->table->setCurrentIndex(page->model->index(0, 0));  // newest: '空'
        page->show_family_members();
        QCOMPARE(scripted->last().text, QStringLiteral("该记录没有身份证号，无法关联家庭成员"));
    }
};

QTEST_MAIN(TestResidentsPages)
#include "tst_residents_pages.moc"
