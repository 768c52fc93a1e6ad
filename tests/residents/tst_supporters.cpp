// The supporters list: its stored form and summary, and the manager dialog's search, add,
// manual input, delete and jump.
#include "core/database.h"
#include "core/schema.h"
#include "residents/supporters_dialog.h"
#include "ui/prompts.h"
#include "support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {
// Inserts a resident with a fixed gender and house number through its own connection and returns
// the new row id, which the jump test later expects to see emitted. It needs a TestDataDir and
// init_db to have run first.
qint64 add_resident(const QString& name, const QString& idcard) {
    auto conn = open_db();
    conn->exec(QStringLiteral("INSERT INTO resident (name, idcard, gender, house_no) VALUES (?, "
                              "?, '男', '1号')"),
               {name, idcard});
    return conn->last_insert_id();
}

// Keeps the dialog's list order and any repeated names, so a comparison checks order and
// duplicates as well as content.
QStringList names(const SupportersManagerDialog& dialog) {
    QStringList result;
    for (const Supporter& s : dialog.supporters()) result << s.name;
    return result;
}
}  // namespace

// Each slot that touches the database builds its own TestDataDir and schema, so no slot depends on
// rows left by another; the pure parsing and formatting checks need no database.
class TstSupporters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Data-driven: each row below gives a stored value and the summary expected for it.
    void display_text() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(SupportersManagerDialog::format_supporters_display(stored), shown);
    }
    void display_text_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The summary is "无" for anything that is not a non-empty JSON array: empty text, plain
        // comma text, a lone object and "[]" all collapse to it.
        QTest::newRow("empty") << ""
                               << "无";
        QTest::newRow("not json") << "张三,李四"
                                  << "无";
        QTest::newRow("object") << R"({"name": "张三"})"
                                << "无";
        QTest::newRow("empty list") << "[]"
                                    << "无";
        QTest::newRow("one") << R"([{"name": "张三", "idcard": "", "relation": "儿子"}])"
                             << "张三";
        // A single entry without a name still counts as one supporter and is shown as "未知" rather
        // than "无".
        QTest::newRow("one without name") << R"([{"idcard": "1"}])"
                                          << "未知";
        // With more than one entry, only the first name is shown, followed by the total: three
        // entries give "张三等3人".
        QTest::newRow("three") << R"([{"name": "张三"}, {"name": "李四"}, {"name": "王五"}])"
                               << "张三等3人";
    }

    // Parsing keeps only the array's objects: the bare 5 is dropped, while {"name": 7} stays with
    // an empty name, giving 2. Serializing always writes keys in name, idcard, relation order,
    // whatever order they were read in.
    void stored_form_and_duplicate_rule() {
        QList<Supporter> list = parse_supporters(
            R"([{"relation": "母亲", "name": "李四", "idcard": "220"}, 5, {"name": 7}])");
        QCOMPARE(list.size(), 2);  // the number is skipped; a non-text name reads empty
        QCOMPARE(list.first().relation, QStringLiteral("母亲"));
        QCOMPARE(supporters_json(list.mid(0, 1)),
                 QStringLiteral(R"([{"name": "李四", "idcard": "220", "relation": "母亲"}])"));
        QCOMPARE(supporters_json({}), QStringLiteral("[]"));
        QVERIFY(parse_supporters(QStringLiteral("{broken")).isEmpty());
        // An ID number already in the list is refused even under a different name, because 李四
        // holds "220".
        QVERIFY(!add_supporter(list, {QStringLiteral("别名"), QStringLiteral("220"), {}}));
        // An empty ID number never counts as a duplicate, so the same "无证" entry goes in twice and
        // the list reaches 4.
        QVERIFY(add_supporter(list, {QStringLiteral("无证"), QString(), {}}));
        QVERIFY(add_supporter(list, {QStringLiteral("无证"), QString(), {}}));
        QCOMPARE(list.size(), 4);
    }

    // Unreadable stored text opens as an empty list and saves back as "[]", so the field is
    // rewritten as a valid list.
    void invalid_value_opens_empty_and_saves_a_list() {
        TestDataDir env;
        init_db();
        SupportersManagerDialog dialog(QStringLiteral("not json"));
        QCOMPARE(dialog.list_table()->rowCount(), 0);
        QCOMPARE(dialog.get_supporters_json(), QStringLiteral("[]"));
    }

    void search_select_and_add() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        add_resident(QStringLiteral("张三"), QStringLiteral("110"));
        add_resident(QStringLiteral("张三丰"), QString());
        add_resident(QStringLiteral("李四"), QStringLiteral("220"));
        SupportersManagerDialog dialog{QString()};
        QVERIFY(dialog.results_table()->isHidden());
        QStringList offered;  // the relations to choose from, in their order
        for (int i = 0; i < dialog.relation_choice()->count(); ++i)
            offered << dialog.relation_choice()->itemText(i);
        QCOMPARE(offered, (QStringList{"父亲", "母亲", "儿子", "女儿", "配偶", "兄弟姐妹", "祖父母",
                                       "外祖父母", "孙子女", "外孙子女", "其他"}));

        // An empty keyword, adding with nothing selected, and a keyword with no hit each raise
        // exactly one prompt, in this order; the no-hit text quotes the keyword.
        dialog.search();
        dialog.add_selected();
        dialog.search_edit()->setText(QStringLiteral("王"));
        dialog.search();
        QCOMPARE(scripted.messages(),
                 (QStringList{"info|提示|请输入搜索关键词", "warning|提示|请先搜索并选择一个居民",
                              "info|提示|未找到包含\"王\"的居民，可点击\"手动输入\"添加"}));
        scripted.clear();

        // Two hits: nothing selected until a row is clicked.
        dialog.search_edit()->setText(QStringLiteral(" 张三 "));
        // The keyword is trimmed before matching; "张三" is a substring of both names, so both rows
        // appear and neither is selected.
        dialog.search();
        QVERIFY(!dialog.results_table()->isHidden());
        QCOMPARE(dialog.results_table()->rowCount(), 2);
        QVERIFY(!dialog.selected());
        // Emitting the signal directly stands in for a click. Row 1 is 张三丰, so results follow
        // insertion order, and the clicked column does not matter.
        emit dialog.results_table()->cellClicked(1, 2);
        QCOMPARE(dialog.selected()->name, QStringLiteral("张三丰"));
        QVERIFY(!dialog.selection_line()->isHidden());
        QVERIFY(dialog.selection_line()->findChild<QLabel*>()->text() ==
                QStringLiteral("✅ 已选：张三丰（无身份证号）"));

        // One hit is selected at once; the resident is added with the chosen relation.
        dialog.search_edit()->setText(QStringLiteral("李"));
        // Return in the search box runs the search, and a single hit is selected at once without a
        // click.
        QTest::keyClick(dialog.search_edit(), Qt::Key_Return);
        QCOMPARE(dialog.selected()->idcard, QStringLiteral("220"));
        dialog.relation_choice()->setCurrentText(QStringLiteral("女儿"));
        // A successful add resets the search area: results and the selection line are hidden, the
        // keyword is cleared, and the relation lands in list column 2.
        dialog.add_selected();
        QCOMPARE(scripted.messages(), QStringList{"info|提示|已添加 李四（女儿）"});
        QVERIFY(dialog.results_table()->isHidden());
        QVERIFY(dialog.selection_line()->isHidden());
        QVERIFY(dialog.search_edit()->text().isEmpty());
        QCOMPARE(dialog.list_table()->item(0, 2)->text(), QStringLiteral("女儿"));

        // The same resident again is refused; a resident without ID number is not.
        dialog.search_edit()->setText(QStringLiteral("李四"));
        // 李四 is refused on the second add because the ID-number rule finds "220" already listed.
        dialog.search();
        dialog.add_selected();
        QCOMPARE(scripted.last().text, QStringLiteral("李四 已在赡养抚养扶养人列表中"));
        // Two rounds add 张三丰 twice, since an empty ID number is never a duplicate. The relation
        // box is not reset after an add, so both entries keep "女儿".
        for (int i = 0; i < 2; ++i) {
            dialog.search_edit()->setText(QStringLiteral("张三丰"));
            dialog.search();
            dialog.add_selected();
        }
        QCOMPARE(names(dialog), (QStringList{"李四", "张三丰", "张三丰"}));
        QCOMPARE(dialog.get_supporters_json(),
                 QStringLiteral(R"([{"name": "李四", "idcard": "220", "relation": "女儿"}, )"
                                R"({"name": "张三丰", "idcard": "", "relation": "女儿"}, )"
                                R"({"name": "张三丰", "idcard": "", "relation": "女儿"}])"));
    }

    void manual_input_and_delete() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        SupportersManagerDialog dialog(
            QStringLiteral(R"([{"name": "李四", "idcard": "220", "relation": "儿子"}])"));
        // The small dialog: an empty name is refused; a listed ID number is accepted here.
        int round = 0;
        // manual_input blocks while the small dialog runs modally, so a timer polls every 20 ms
        // for it. The round counter makes the script run only once.
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            auto* manual = qobject_cast<ManualSupporterDialog*>(QApplication::activeModalWidget());
            if (!manual) return;
            if (round++ == 0) {
                // Confirming with an empty name warns and leaves the dialog open. The padded name
                // and ID are then trimmed, and "220" is accepted although 李四 already holds it, so
                // manual input skips the duplicate rule.
                manual->confirm();
                QVERIFY(manual->isVisible());
                manual->name_edit()->setText(QStringLiteral(" 李四 "));
                manual->idcard_edit()->setText(QStringLiteral("220 "));
                manual->relation_choice()->setCurrentText(QStringLiteral("配偶"));
                manual->confirm();
            }
        });
        timer.start(20);
        dialog.manual_input();
        timer.stop();
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|请输入姓名"});
        QCOMPARE(dialog.supporters().size(), 2);
        QCOMPARE(dialog.supporters().last().idcard, QStringLiteral("220"));
        QCOMPARE(dialog.supporters().last().relation, QStringLiteral("配偶"));

        // Delete through the row's button: No keeps, Yes removes.
        auto delete_button = [&](int row) {
            return qobject_cast<QPushButton*>(dialog.list_table()->cellWidget(row, 3));
        };
        // The queued answer goes to the confirmation prompt, whose text names that row's
        // supporter; No leaves both entries in place.
        scripted.answers << QMessageBox::No;
        delete_button(0)->click();
        QCOMPARE(scripted.shown.last().text, QStringLiteral("确定要删除 李四 吗？"));
        QCOMPARE(dialog.supporters().size(), 2);
        // Yes on row 1 removes the manually entered spouse, leaving the original entry with
        // relation "儿子".
        scripted.answers << QMessageBox::Yes;
        delete_button(1)->click();
        QCOMPARE(dialog.supporters().size(), 1);
        QCOMPARE(dialog.supporters().first().relation, QStringLiteral("儿子"));
        QCOMPARE(dialog.list_table()->rowCount(), 1);
    }

    void jump_to_a_listed_resident() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        add_resident(QStringLiteral("别人"), QStringLiteral("330"));
        const qint64 id = add_resident(QStringLiteral("李四"), QStringLiteral("220"));
        SupportersManagerDialog dialog(
            QStringLiteral(R"([{"name": "无证", "idcard": "", "relation": "其他"}, )"
                           R"({"name": "外人", "idcard": "999", "relation": "其他"}, )"
                           R"({"name": "李四", "idcard": "220", "relation": "儿子"}])"));
        QSignalSpy spy(&dialog, &SupportersManagerDialog::open_resident_detail);
        // Shown so the test can check that failed jumps leave the dialog open.
        dialog.show();
        // Row 0 has no ID number and row 1's ID matches no resident; each gives an info prompt and
        // neither emits the signal.
        emit dialog.list_table()->cellDoubleClicked(0, 0);
        emit dialog.list_table()->cellDoubleClicked(1, 0);
        QCOMPARE(scripted.messages(),
                 (QStringList{"info|提示|无证 没有身份证号，无法跳转到居民详情",
                              "info|提示|未在居民信息中找到 外人（身份证号：999）"}));
        QVERIFY(spy.isEmpty());
        QVERIFY(dialog.isVisible());
        // Any column starts the jump. The resident found by ID number has its id emitted and the
        // dialog is accepted, while the list itself is left unchanged.
        emit dialog.list_table()->cellDoubleClicked(2, 1);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toLongLong(), id);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.get_supporters_json().contains(QStringLiteral("外人")));
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstSupporters)
#include "tst_supporters.moc"
