// The smart import dialog: the guess shown, the mapping it proposes, the checks asked about and
// the result line.
#include "core/database.h"
#include "core/schema.h"
#include "documents/smart_import_dialog.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {
// Returns the drop-down in column 1 of the mapping table for a source column's row, or null when
// that cell holds no combo box; the unrecognised case relies on that null.
QComboBox* mapping_combo(const SmartImportDialog& dialog, int row) {
    return qobject_cast<QComboBox*>(
        dialog.findChild<QTableWidget*>("mappingTable")->cellWidget(row, 1));
}
QPushButton* button(const SmartImportDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(name);
}
}  // namespace

class TestSmartImportDialog : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every test function, so each one starts on an empty data directory
    // and a freshly initialised database; cleanup drops it afterwards.
    void init() {
        m_env = std::make_unique<TestDataDir>();
        init_db();
    }
    void cleanup() { m_env.reset(); }

    void recognised_register_imports_the_valid_rows() {
        const QStringList headers{"姓名", "身份证号", "入党时间"};
        // The second data row has a 17-digit ID and is the one error; the third has 18 digits but
        // is only a warning, so it is still among the two rows imported.
        const DataRows rows{{"张三", "11010519491231002X", "1975-07-01"},
                            {"短号", "44030419850615123", ""},
                            {"李四", "440304198506151238", "2001-07-01"}};
        SmartImportDialog dialog("/tmp/党员名单.xlsx", headers, rows);
        QCOMPARE(dialog.findChild<QLabel*>("detectionLabel")->text(),
                 QStringLiteral("✅ AI识别：党员管理（精确匹配2列，模糊匹配2列，关键词匹配"
                                "['入党时间']，置信度71）"));
        QCOMPARE(dialog.findChild<QComboBox*>("moduleCombo")->currentText(),
                 QStringLiteral("党建管理 > 党员管理"));
        // Source column 2 is proposed to map to the join-date field; item 0 of every combo is the
        // do-not-import entry.
        QCOMPARE(mapping_combo(dialog, 2)->currentText(), QStringLiteral("入党日期"));
        QCOMPARE(mapping_combo(dialog, 2)->itemText(0), QStringLiteral("（不导入）"));
        QCOMPARE(dialog.findChild<QTableWidget*>("previewTable")->rowCount(), 3);
        QVERIFY(dialog.findChild<QCheckBox*>("deriveCheck")->isVisibleTo(&dialog));

        ScriptedPrompts script;
        // Answers are consumed in order by the prompts the first click raises; the last of those
        // prompts is the validation summary.
        script.answers << QMessageBox::No << QMessageBox::Yes;
        button(dialog, "btnSuccess")->click();
        QCOMPARE(script.last().title, QStringLiteral("数据校验"));
        // Sheet rows count the header as row 1, so the second data row is row 3 and the third is
        // row 4.
        QCOMPARE(script.last().text,
                 QStringLiteral("校验发现 1 条错误数据，1 条警告。\n\n是否跳过错误数据，仅导入 2 "
                                "条有效数据？\n\n错误示例：\n第3行：身份证号长度应为18位（当前17位）"
                                "\n\n警告示例：\n第4行：身份证号可能有误：校验位不符（号码中可能有"
                                "输错的数字）"));
        // The first click only validates: the button turns into the start-import button and
        // nothing is written yet.
        QCOMPARE(button(dialog, "btnSuccess")->text(), QStringLiteral("开始导入"));
        QCOMPARE(stored("SELECT COUNT(*) FROM party_member"), QStringLiteral("0"));

        // The second click imports; QTRY_COMPARE polls with events processed because the result
        // line appears only once the import has ended.
        button(dialog, "btnSuccess")->click();
        QLabel* result = dialog.findChild<QLabel*>("resultLabel");
        QTRY_COMPARE(result->text(), QStringLiteral("✅ 导入完成！成功 2 条，失败 0 条"));
        QVERIFY(!button(dialog, "btnSuccess")->isEnabled());
        QCOMPARE(button(dialog, "btnSuccess")->text(), QStringLiteral("导入完成"));
        QCOMPARE(button(dialog, "cancelButton")->text(), QStringLiteral("关闭"));
        // 张三's birth date comes from digits 7 to 14 of the ID, 19491231; 李四 is stored with an
        // empty birth.
        QCOMPARE(stored("SELECT group_concat(name || ':' || join_date || ':' || birth, ',') "
                        "FROM party_member"),
                 QStringLiteral("张三:1975-07-01:1949-12-31,李四:2001-07-01:"));
    }

    void unrecognised_register_waits_for_a_choice() {
        const QStringList headers{"年度", "名字"};
        SmartImportDialog dialog("/tmp/其他.csv", headers, {{"2024", "张三"}});
        QCOMPARE(dialog.findChild<QLabel*>("detectionLabel")->text(),
                 QStringLiteral("⚠️ 未识别到匹配模块，请手动选择模块"));
        // With no module recognised the dialog selects none (-1) and builds no mapping drop-downs
        // until one is chosen.
        QCOMPARE(dialog.chosen_module(), -1);
        QVERIFY(!mapping_combo(dialog, 0));
        QCOMPARE(dialog.findChild<QTableWidget*>("previewTable")->rowCount(), 1);

        ScriptedPrompts script;
        button(dialog, "btnSuccess")->click();
        // Each recorded message reads kind|title|text.
        QCOMPARE(script.messages(), QStringList{"warning|提示|请先选择业务模块"});

        auto* modules = dialog.findChild<QComboBox*>("moduleCombo");
        // Choosing a module rebuilds the mapping: 名字 is matched to the name field and 年度 stays
        // unmapped, and the derive option stays hidden for this module.
        modules->setCurrentIndex(modules->findText("居民管理 > 居民信息"));
        QCOMPARE(mapping_combo(dialog, 1)->currentText(), QStringLiteral("姓名"));
        QCOMPARE(mapping_combo(dialog, 0)->currentText(), QStringLiteral("（不导入）"));
        QVERIFY(!dialog.findChild<QCheckBox*>("deriveCheck")->isVisibleTo(&dialog));
        // Unmapping the only matched column leaves nothing to import, which gives the second
        // warning.
        mapping_combo(dialog, 1)->setCurrentIndex(0);
        script.clear();
        button(dialog, "btnSuccess")->click();
        QCOMPARE(script.messages(), QStringList{"warning|提示|请至少映射一个字段"});
    }

    void failed_rows_are_listed_on_yellow() {
        // The trigger aborts the insert of 乙 alone, so one row fails inside the database while the
        // other is written.
        exec_sql(m_env->db_path(),
                 "CREATE TRIGGER refuse BEFORE INSERT ON resident WHEN NEW.name = '乙' "
                 "BEGIN SELECT RAISE(ABORT, '不接受乙'); END");
        SmartImportDialog dialog("/tmp/居民.csv", {"姓名", "门牌号"}, {{"甲", "1号"}, {"乙", "2号"}});
        ScriptedPrompts script;
        button(dialog, "btnSuccess")->click();
        // The failure is listed under the result by sheet row: 甲 is row 2, 乙 row 3.
        QTRY_COMPARE(dialog.findChild<QLabel*>("resultLabel")->text(),
                     QStringLiteral("⚠️ 导入完成！成功 1 条，失败 1 条\n第3行：不接受乙"));
        // Neither row has a validation problem, so no prompt is shown before the import.
        QVERIFY(script.shown.isEmpty());
    }

private:
    // Owns the per-test data directory; resetting it in cleanup removes it before the next test.
    std::unique_ptr<TestDataDir> m_env;
};

QTEST_MAIN(TestSmartImportDialog)
#include "tst_smart_import_dialog.moc"
