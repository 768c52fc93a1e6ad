// The resident detail on the real dialog: fields from the stored layout, tags, the family by
// normalised house number, linked records, edit mode and saving, the ID-card photo section.
#include "core/database.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "records/column_layout.h"
#include "records/generic_add_dialog.h"
#include "residents/id_card_photo_section.h"
#include "residents/resident_detail_dialog.h"
#include "ui/prompts.h"
#include "support/gui_helpers.h"
#include "support/test_context.h"
#include "support/test_env.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {
// Inserts a resident with name and house number bound as parameters. extra_columns and
// extra_values are spliced into the SQL text, so each must start with ", " and the values must be
// SQL literals. Returns the new row id.
qint64 add_resident(const QString& name, const QString& house_no, const QString& extra_columns = {},
                    const QString& extra_values = {}) {
    auto conn = open_db();
    conn->exec(QStringLiteral("INSERT INTO resident (name, house_no%1) VALUES (?, ?%2)")
                   .arg(extra_columns, extra_values),
               {name, house_no});
    return conn->last_insert_id();
}

// Picks PNG only for a png suffix in any case and JPG otherwise, so B.PNG holds real PNG data and
// b2.jpg real JPEG data.
QString make_image(const QString& dir, const QString& name, QColor color) {
    QImage image(80, 50, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir + QLatin1Char('/') + name;
    const QByteArray format = QFileInfo(name).suffix().toLower() == QStringLiteral("png")
                                  ? QByteArrayLiteral("PNG")
                                  : QByteArrayLiteral("JPG");
    image.save(path, format.constData());
    return path;
}
}  // namespace

class TstResidentDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missing_resident_gives_a_warning_and_no_dialog() {
        TestDataDir env;
        init_db();
        // Records each prompt as a "kind|title|text" entry and hands out queued answers for file
        // dialogs and questions.
        ScriptedPrompts scripted;
        // An unknown id leaves the dialog unloaded and produces one warning while it is being
        // built.
        ResidentDetailDialog dialog(4242);
        QVERIFY(!dialog.loaded());
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|未找到该居民记录"});
        show_resident_detail(4242, nullptr);  // returns at once, no modal loop
        // The helper builds the dialog, which warns again, so there are now two messages.
        QCOMPARE(scripted.messages().size(), 2);

        // A residents table missing from an old database: "查看失败", no dialog.
        scripted.clear();
        // A missing table makes the load fail with an error prompt, which is distinct from the
        // not-found warning.
        exec_sql(env.db_path(), "DROP TABLE resident");
        ResidentDetailDialog broken(1);
        QVERIFY(!broken.loaded());
        QCOMPARE(scripted.last().kind, QStringLiteral("error"));
        QCOMPARE(scripted.last().title, QStringLiteral("查看失败"));
    }

    void tags_in_order_with_women_and_name_matches() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // The resident is a woman with id 110. low_income matches by id under another name,
        // veteran matches by name under another id, and party_member matches by both.
        const qint64 id =
            add_resident(QStringLiteral("张三"), QString(), QStringLiteral(", idcard, gender"),
                         QStringLiteral(", '110', '女'"));
        const qint64 plain = add_resident(QStringLiteral("李四"), QString());
        exec_sql(env.db_path(),
                 "INSERT INTO low_income (name, idcard) VALUES ('别名', '110');"
                 "INSERT INTO veteran (name, idcard) VALUES ('张三', '999');"
                 "INSERT INTO party_member (name, idcard) VALUES ('张三', '110');"
                 "DROP TABLE elderly;");  // an old database without a register: no tag, no error
        ResidentDetailDialog dialog(id);
        QVERIFY(dialog.loaded());
        // 党员 comes before 低保户 because the tag configuration sets the order, not the inserts. 妇女 is
        // last, and the dropped elderly table adds nothing; the empty prompt check at the end
        // confirms this.
        QCOMPARE(dialog.tag_texts(), (QStringList{"党员", "低保户", "退役军人", "妇女"}));
        // There is one badge label per tag; the first and last badges use different colours, and
        // the last one is 妇女.
        const auto badges = dialog.findChildren<QLabel*>(QStringLiteral("tagBadge"));
        QCOMPARE(badges.size(), 4);
        QVERIFY(badges.first()->styleSheet().contains(QStringLiteral("#e74c3c")));
        QVERIFY(badges.last()->styleSheet().contains(QStringLiteral("#e84393")));

        // A resident with no matches gets a 暂无标签 label instead of badges.
        ResidentDetailDialog other(plain);
        QVERIFY(other.tag_texts().isEmpty());
        bool none_shown = false;
        for (QLabel* label : other.findChildren<QLabel*>())
            none_shown = none_shown || label->text() == QStringLiteral("暂无标签");
        QVERIFY(none_shown);
        QVERIFY(scripted.messages().isEmpty());
    }

    void family_by_normalised_house_number_and_reopen() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // 三号, 3号 and " 3 号 " all normalise to one house, 4号 does not, and a house number made only
        // of spaces counts as none.
        const qint64 head = add_resident(QStringLiteral("王五"), QStringLiteral("三号"),
                                         QStringLiteral(", relation"), QStringLiteral(", '户主'"));
        const qint64 son = add_resident(QStringLiteral("王小五"), QStringLiteral("3号"),
                                        QStringLiteral(", relation"), QStringLiteral(", '子'"));
        add_resident(QStringLiteral("王妻"), QStringLiteral(" 3 号 "));
        add_resident(QStringLiteral("邻居"), QStringLiteral("4号"));
        const qint64 homeless = add_resident(QStringLiteral("无门牌"), QStringLiteral("  "));

        ResidentDetailDialog dialog(son);
        QTableWidget* table = dialog.family_table();
        QVERIFY(table);
        // The head is listed first. Column 5 marks the dialog's own resident as 本人, and that row
        // is tinted #e0f2fe.
        QCOMPARE(column_texts(table, 0), (QStringList{"王五", "王小五", "王妻"}));
        QCOMPARE(column_texts(table, 5), (QStringList{"", "本人", ""}));
        QCOMPARE(table->item(1, 0)->background().color(), QColor(QStringLiteral("#e0f2fe")));
        // Own row: nothing; another member: this dialog closes and that member opens next.
        emit table->cellDoubleClicked(1, 0);
        QVERIFY(!dialog.reopen_id());
        // The dialog is shown first so that the isVisible check below proves the double-click hid
        // it.
        dialog.show();
        emit table->cellDoubleClicked(0, 0);
        // reopen_id carries the head's id out of the dialog.
        QCOMPARE(dialog.reopen_id(), std::optional<qint64>(head));
        QVERIFY(!dialog.isVisible());

        // Without a house number no family table is built and no 家庭成员 heading appears.
        ResidentDetailDialog without(homeless);
        QVERIFY(!without.family_table());
        for (QLabel* label : without.findChildren<QLabel*>())
            QVERIFY(!label->text().contains(QStringLiteral("家庭成员")));
    }

    void picking_a_member_opens_the_next_detail_with_the_same_parent() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // 5号 and 五号 normalise to one house, so 乙's family table lists 甲 in row 0.
        add_resident(QStringLiteral("甲"), QStringLiteral("5号"));
        const qint64 second = add_resident(QStringLiteral("乙"), QStringLiteral("五号"));
        QWidget parent;
        QStringList opened;
        // show_resident_detail blocks in a modal loop, so the test drives it from a timer that
        // polls the active modal widget every 20 ms.
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<ResidentDetailDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const QString name = dialog->field_edit(QStringLiteral("姓名"))->text();
            if (!opened.isEmpty() && opened.last() == name) return;  // not yet replaced
            opened << name;
            // Every dialog in the chain, the reopened one included, must have the parent passed to
            // show_resident_detail.
            QCOMPARE(dialog->parentWidget(), &parent);
            // The first dialog (乙) double-clicks 甲 to trigger a reopen. The second rejects, which
            // ends the chain and lets show_resident_detail return.
            if (opened.size() == 1)
                emit dialog->family_table()->cellDoubleClicked(0, 0);
            else
                dialog->reject();
        });
        timer.start(20);
        show_resident_detail(second, &parent);
        QCOMPARE(opened, (QStringList{"乙", "甲"}));
    }

    void linked_record_edited_reopens_this_resident() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        const qint64 id = add_resident(QStringLiteral("赵六"), QString());
        exec_sql(env.db_path(),
                 QStringLiteral("INSERT INTO moved_out_children (name, gender, household_id, "
                                "relation) VALUES ('赵小', '男', '%1', '子');"
                                "INSERT INTO family_relations (household_id_1, household_name_1, "
                                "household_id_2, household_name_2, relation_type) VALUES ('9', "
                                "'钱七', '%1', '赵六', '亲戚')")
                     .arg(id));
        QString opened_table, opened_title;
        QStringList labels;
        TestContext context;
        // The context's record_detail hook stands in for opening a linked record. Calling
        // on_edited at once acts as if an edit had been saved there.
        context.record_detail = [&](const QString& table, const QList<ModuleColumn>& columns,
                                    qint64, const QString& title, QWidget*,
                                    const std::function<void()>& on_edited) {
            opened_table = table;
            opened_title = title;
            labels.clear();
            for (const ModuleColumn& column : columns) labels << column.label;
            on_edited();
        };
        ResidentDetailDialog dialog(id, nullptr, &context);
        // Moved-out children are found by this resident's id stored as household_id, and the
        // relations table shows the other household's name.
        QCOMPARE(column_texts(dialog.moved_out_table(), 0), QStringList{"赵小"});
        QCOMPARE(column_texts(dialog.relations_table(), 0), QStringList{"钱七"});
        emit dialog.moved_out_table()->cellDoubleClicked(0, 0);
        QCOMPARE(opened_table, QStringLiteral("moved_out_children"));
        QCOMPARE(opened_title, QStringLiteral("迁出子女"));
        // The hook receives the moved_out_children columns with these labels, in this order.
        QCOMPARE(labels,
                 (QStringList{"姓名", "性别", "联系电话", "现住址", "关联户主", "与户主关系"}));
        // After an edit in the linked record, reopen_id points back at this resident so it can be
        // shown again with fresh data.
        QCOMPARE(dialog.reopen_id(), std::optional<qint64>(id));

        ResidentDetailDialog again(id, nullptr, &context);
        // A click on column 1 still opens the whole relation record.
        emit again.relations_table()->cellDoubleClicked(0, 1);
        QCOMPARE(opened_table, QStringLiteral("family_relations"));
        QCOMPARE(labels, (QStringList{"户主1", "关系类型", "户主2", "备注"}));
        QCOMPARE(again.reopen_id(), std::optional<qint64>(id));

        // Without a context the record shows read-only and nothing reopens.
        QStringList values;
        QTimer timer;
        // Without a context, a real modal dialog named recordDetailDialog opens. The timer
        // collects its label texts and closes it so that the emit below returns.
        connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("recordDetailDialog")) return;
            QCOMPARE(modal->windowTitle(), QStringLiteral("迁出子女 - 详情查看"));
            for (QLabel* label : modal->findChildren<QLabel*>()) values << label->text();
            modal->close();
        });
        timer.start(20);
        ResidentDetailDialog plain(id);
        emit plain.moved_out_table()->cellDoubleClicked(0, 0);
        QVERIFY(values.contains(QStringLiteral("赵小")));
        QVERIFY(values.contains(QStringLiteral("男")));
        // The read-only view reports no edit, so nothing is set to reopen.
        QVERIFY(!plain.reopen_id());
    }

    void group_choice_saves_the_chosen_id() {
        QFETCH(bool, with_layout);
        QFETCH(int, choice);  // -1: untouched
        QFETCH(QString, expected);
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // On a fresh table these get ids 1 (一组), 2 (二组) and 3 (一组); the resident stores 3.
        exec_sql(env.db_path(),
                 "INSERT INTO village_groups (group_name) VALUES ('一组'), ('二组'), "
                 "('一组')");
        const qint64 id = add_resident(QStringLiteral("孙八"), QString(),
                                       QStringLiteral(", group_id"), QStringLiteral(", '3'"));
        // With or without a stored layout listing group_id, the dialog must still offer the group
        // choice.
        if (with_layout)
            QVERIFY(save_column_config(
                QStringLiteral("admin"), QStringLiteral("resident"),
                {{"group_id", "小组", true, false, 0}, {"name", "姓名", true, false, 1}}));
        ResidentDetailDialog dialog(id);
        QComboBox* group = dialog.group_choice();
        QVERIFY(group);
        // The choice stays disabled until edit mode is entered.
        QVERIFY(!group->isEnabled());
        QCOMPARE(group->currentData().toLongLong(), 3);  // the second 一组, not the first
        // Index 0 is the no-group entry, so indexes 1 to 3 follow group ids 1 to 3 here.
        QCOMPARE(group->itemText(0), QStringLiteral("（不设置/未分组）"));
        const int start = group->currentIndex();
        dialog.toggle_edit();
        QVERIFY(group->isEnabled());
        if (choice >= 0) group->setCurrentIndex(choice);
        // A successful save shows one info prompt and leaves edit mode.
        dialog.save();
        QCOMPARE(scripted.messages(), QStringList{"info|提示|保存成功"});
        QCOMPARE(stored("SELECT group_id FROM resident WHERE id=?", {id}), expected);
        QVERIFY(!dialog.edit_mode());
        // Chosen back in a second save, the first group is stored again.
        dialog.toggle_edit();
        group->setCurrentIndex(start);
        dialog.save();
        QCOMPARE(stored("SELECT group_id FROM resident WHERE id=?", {id}), QStringLiteral("3"));
    }
    void group_choice_saves_the_chosen_id_data() {
        QTest::addColumn<bool>("with_layout");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("expected");
        // An untouched choice keeps 3, with or without a layout. Index 2 stores 2, and index 0
        // stores "0" rather than an empty value.
        QTest::newRow("untouched") << false << -1 << "3";
        QTest::newRow("untouched, layout") << true << -1 << "3";
        QTest::newRow("other group") << false << 2 << "2";
        QTest::newRow("no group") << true << 0 << "0";
    }

    // A group value the choice does not know (a name from an import, an id of a removed group)
    // is shown as its own entry and survives saving another field, in the detail and the editor.
    void unknown_group_value_kept() {
        QFETCH(QString, stored_group);
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // Only 二组 exists, with id 1, so neither the text 一组 nor the id 7 is known to the choice.
        exec_sql(env.db_path(), "INSERT INTO village_groups (group_name) VALUES ('二组')");
        const qint64 id =
            add_resident(QStringLiteral("孙八"), QString(), QStringLiteral(", group_id"),
                         QStringLiteral(", '%1'").arg(stored_group));
        // An unknown value is shown as itself followed by the （未在村组管理中） suffix.
        const QString shown = stored_group + QStringLiteral("（未在村组管理中）");

        ResidentDetailDialog dialog(id);
        QCOMPARE(dialog.group_choice()->currentText(), shown);
        dialog.toggle_edit();
        dialog.field_edit(QStringLiteral("姓名"))->setText(QStringLiteral("孙捌"));
        // Saving after a name change writes the raw group value back unchanged.
        dialog.save();
        QCOMPARE(stored("SELECT name || '|' || group_id FROM resident WHERE id=?", {id}),
                 QStringLiteral("孙捌|") + stored_group);

        // The same check is repeated in the generic editor, built from the 居民信息 module's table and
        // columns.
        const ModuleEntry& entry = *find_module(QStringLiteral("居民信息"));
        const EditValues values = load_edit_values(entry.table, entry.columns, id);
        GenericAddDialog editor(entry.columns, entry.table, id, values.edit_data);
        QCOMPARE(editor.group_combo->currentText(), shown);
        qobject_cast<QLineEdit*>(editor.input(QStringLiteral("联系电话")))
            ->setText(QStringLiteral("139"));
        editor.save();
        QCOMPARE(stored("SELECT phone || '|' || group_id FROM resident WHERE id=?", {id}),
                 QStringLiteral("139|") + stored_group);
        // Choosing a group still replaces it.
        GenericAddDialog again(entry.columns, entry.table, id,
                               load_edit_values(entry.table, entry.columns, id).edit_data);
        // Index 1 is 二组 with id 1, which replaces the unknown value.
        again.group_combo->setCurrentIndex(1);
        again.save();
        QCOMPARE(stored("SELECT group_id FROM resident WHERE id=?", {id}), QStringLiteral("1"));
    }
    void unknown_group_value_kept_data() {
        QTest::addColumn<QString>("stored_group");
        QTest::newRow("group name from an import") << QStringLiteral("一组");
        QTest::newRow("id of no group") << QStringLiteral("7");
    }

    void stored_layout_fields_and_saving() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        // group_id '0' selects the no-group entry at index 0.
        const qint64 id = add_resident(QStringLiteral("周九"), QStringLiteral("8号"),
                                       QStringLiteral(", gender, phone, group_id"),
                                       QStringLiteral(", '男', '123', '0'"));
        // The custom_1 value is stored in custom_data, keyed by table name, record id and column
        // key, and not in the resident table.
        exec_sql(env.db_path(),
                 QStringLiteral("INSERT INTO custom_data (table_name, record_id, column_key, "
                                "value) VALUES ('resident', %1, 'custom_1', '旧微信')")
                     .arg(id));
        QVERIFY(save_column_config(QStringLiteral("admin"), QStringLiteral("resident"),
                                   {{"name", "名字", true, false, 0},
                                    {"custom_1", "微信号", true, true, 1},
                                    {"gender", "", false, false, 2},
                                    {"retired_key", "联系电话", true, false, 3}}));
        ResidentDetailDialog dialog(id);
        QStringList labels;
        for (const ResidentDetailField& field : dialog.fields()) labels << field.label;
        // Layout entries come first, in layout order. An empty label falls back to the key
        // (gender), and 联系电话 appears once, still showing the phone value. Fields outside the
        // layout, such as 身份证号, follow after them.
        QCOMPARE(labels.mid(0, 5),
                 (QStringList{"名字", "微信号", "gender", "联系电话", "身份证号"}));
        QCOMPARE(labels.count(QStringLiteral("联系电话")), 1);
        QCOMPARE(dialog.field_edit(QStringLiteral("gender"))->text(), QStringLiteral("男"));
        QCOMPARE(dialog.field_edit(QStringLiteral("联系电话"))->text(), QStringLiteral("123"));
        QCOMPARE(dialog.field_edit(QStringLiteral("微信号"))->text(), QStringLiteral("旧微信"));
        QCOMPARE(dialog.group_choice()->currentIndex(), 0);

        // Edit, cancel (the typed text stays), edit again and save.
        QLineEdit* name = dialog.field_edit(QStringLiteral("名字"));
        // Fields are read-only, and 保存 is hidden, until 编辑 is clicked.
        QVERIFY(name->isReadOnly());
        QPushButton* save = button(&dialog, QStringLiteral("💾 保存"));
        QVERIFY(save->isHidden());
        button(&dialog, QStringLiteral("✏️ 编辑"))->click();
        QVERIFY(!name->isReadOnly());
        QVERIFY(!save->isHidden());
        name->setText(QStringLiteral("  周久  "));
        // Cancel leaves edit mode without reverting the typed text.
        button(&dialog, QStringLiteral("取消"))->click();
        QVERIFY(save->isHidden());
        QCOMPARE(name->text(), QStringLiteral("  周久  "));
        button(&dialog, QStringLiteral("✏️ 编辑"))->click();
        dialog.field_edit(QStringLiteral("微信号"))->setText(QStringLiteral("新微信"));
        dialog.field_edit(QStringLiteral("联系电话"))->setText(QStringLiteral("456"));
        // A change stored meanwhile to a field the clerk left alone stays.
        exec_sql(env.db_path(),
                 QStringLiteral("UPDATE resident SET house_no = '9号' WHERE id = %1").arg(id));
        save->click();
        QCOMPARE(scripted.messages(), QStringList{"info|提示|保存成功"});
        // The name is stored trimmed, and gender, left untouched, keeps 男.
        QCOMPARE(stored("SELECT name FROM resident WHERE id=?", {id}), QStringLiteral("周久"));
        QCOMPARE(stored("SELECT phone FROM resident WHERE id=?", {id}), QStringLiteral("456"));
        QCOMPARE(stored("SELECT gender FROM resident WHERE id=?", {id}), QStringLiteral("男"));
        QCOMPARE(stored("SELECT house_no FROM resident WHERE id=?", {id}), QStringLiteral("9号"));
        // Saving sets a non-empty sync_stamp.
        QVERIFY(!stored("SELECT sync_stamp FROM resident WHERE id=?", {id}).isEmpty());
        // group_concat yielding only 新微信 shows the custom value was replaced, not added as a
        // second row.
        QCOMPARE(stored("SELECT group_concat(value) FROM custom_data WHERE record_id=? AND "
                        "column_key='custom_1'",
                        {id}),
                 QStringLiteral("新微信"));
    }

    void save_of_a_vanished_resident_fails() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        const qint64 id = add_resident(QStringLiteral("吴十"), QString());
        ResidentDetailDialog dialog(id);
        // The row is deleted after loading, so the later save finds nothing to update.
        exec_sql(env.db_path(), "DELETE FROM resident");
        dialog.toggle_edit();
        dialog.save();
        QCOMPARE(scripted.last().kind, QStringLiteral("error"));
        QCOMPARE(scripted.last().title, QStringLiteral("保存失败"));
        // A failed save keeps edit mode, so the typed values stay editable.
        QVERIFY(dialog.edit_mode());
    }

    void photo_upload_replace_delete_and_pdf() {
        TestDataDir env;
        init_db();
        // TestClock fixes the time so uploads fall into chosen seconds; advance moves it forward
        // below.
        TestClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)));
        ScriptedPrompts scripted;
        // Source images and the exported PDF live in their own temporary directory, apart from the
        // data directory.
        QTemporaryDir sources;
        const qint64 id = add_resident(QStringLiteral("郑一"), QString());
        ResidentDetailDialog dialog(id);
        IdCardPhotoSection* photos = dialog.photo_section();
        QVERIFY(photos);
        auto* front = photos->findChild<QLabel*>(QStringLiteral("front_photo"));
        auto* back = photos->findChild<QLabel*>(QStringLiteral("back_photo"));
        QCOMPARE(front->text(), QStringLiteral("暂无照片"));

        // Nothing to delete or print yet; a cancelled file dialog does nothing.
        button(photos, QStringLiteral("删除"))->click();
        button(photos, QStringLiteral("📄 导出身份证PDF"))->click();
        button(photos, QStringLiteral("上传正面"))->click();
        QCOMPARE(scripted.messages(),
                 (QStringList{"info|提示|暂无照片可删除", "warning|提示|请先上传身份证照片"}));
        scripted.clear();

        // Back only, with an upper-case extension; the PDF gets its ".pdf".
        scripted.file_answers << make_image(sources.path(), QStringLiteral("B.PNG"), Qt::blue);
        button(photos, QStringLiteral("上传反面"))->click();
        QCOMPARE(scripted.messages(), QStringList{"info|成功|照片上传成功"});
        QVERIFY(photos->has_photo(IdCardSide::Back));
        QVERIFY(!back->pixmap().isNull());
        // The tooltip holds the stored path, with the extension lowered to .png.
        QVERIFY(back->toolTip().endsWith(QStringLiteral(".png")));
        // The name is given without an extension, and the export appends .pdf.
        const QString pdf = sources.path() + QStringLiteral("/卡");
        scripted.file_answers << pdf;
        button(photos, QStringLiteral("📄 导出身份证PDF"))->click();
        QVERIFY(QFileInfo::exists(pdf + QStringLiteral(".pdf")));
        QCOMPARE(scripted.last().title, QStringLiteral("导出成功"));
        QVERIFY(scripted.last().text.startsWith(QStringLiteral("身份证PDF已保存到：\n") + pdf +
                                                QStringLiteral(".pdf\n\n文件大小：")));

        // Replacing keeps the old file; a missing or unreadable source fails or shows nothing.
        const QString first = back->toolTip();
        clock.advance(1);  // a new second, so a new file name
        scripted.file_answers << make_image(sources.path(), QStringLiteral("b2.jpg"), Qt::red);
        button(photos, QStringLiteral("上传反面"))->click();
        QVERIFY(back->toolTip() != first);
        QVERIFY(QFileInfo::exists(first));
        scripted.clear();
        // A source that does not exist gives the 失败 warning.
        scripted.file_answers << sources.path() + QStringLiteral("/gone.png");
        button(photos, QStringLiteral("上传正面"))->click();
        QCOMPARE(scripted.messages(), QStringList{"warning|失败|照片上传失败"});
        // A file named .png that holds plain text is not a usable image, and the front stays
        // without a photo.
        QFile bad(sources.path() + QStringLiteral("/bad.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not an image");
        bad.close();
        scripted.file_answers << bad.fileName();
        button(photos, QStringLiteral("上传正面"))->click();
        QCOMPARE(front->text(), QStringLiteral("暂无照片"));
        QVERIFY(!photos->has_photo(IdCardSide::Front));

        // Delete asks first; No keeps the photo, Yes removes it.
        scripted.clear();
        const auto removes = photos->findChildren<QPushButton*>();
        QPushButton* delete_back = nullptr;
        for (QPushButton* b : removes)
            if (b->text() == QStringLiteral("删除")) delete_back = b;  // the second box's
        // The confirmation questions use the queued answers in order.
        scripted.answers << QMessageBox::No;
        delete_back->click();
        QVERIFY(photos->has_photo(IdCardSide::Back));
        QCOMPARE(scripted.shown.last().text, QStringLiteral("确定要删除身份证反面吗？"));
        scripted.answers << QMessageBox::Yes;
        delete_back->click();
        QVERIFY(!photos->has_photo(IdCardSide::Back));
        QCOMPARE(back->text(), QStringLiteral("暂无照片"));
        // After the back is deleted, either no photo is left or the front still has one.
        QVERIFY(!has_id_card_photo(id) || !load_id_card_photos(id)->front_photo.isEmpty());

        // A file removed behind our back shows as no photo.
        scripted.file_answers << make_image(sources.path(), QStringLiteral("f.jpg"), Qt::green);
        button(photos, QStringLiteral("上传正面"))->click();
        QVERIFY(photos->has_photo(IdCardSide::Front));
        // The tooltip path is the stored file. Removing it and then reloading shows the
        // placeholder again.
        QVERIFY(QFile::remove(front->toolTip()));
        photos->reload();
        QCOMPARE(front->text(), QStringLiteral("暂无照片"));
    }
};

QTEST_MAIN(TstResidentDetail)
#include "tst_resident_detail.moc"
