// The tab "📋 模板填充" driven as a clerk would: the fields recognised, the mapping with its
// states and drop-downs, the preview, the fill off the window thread with the folder opened, and
// the prompts of the wrong steps.
#include "template_fill_fixture.h"

#include "documents/template_fill_tab.h"
#include "office/docx_document.h"
#include "support/gui_helpers.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUrl>
#include <QtTest>

// Stands in for the desktop: records the folders the tab asks to open.
class OpenedFolders : public QObject {
    Q_OBJECT
public:
    // QDesktopServices hands every file URL opened while this object lives to the slot named open
    // instead of the desktop; it has to be a slot to be invoked by that name.
    OpenedFolders() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Removing the handler keeps file URLs from reaching this object once it is gone.
    ~OpenedFolders() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public slots:
    // Keeps the local path of each URL in the order requested.
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};

namespace {
// Column 1 of the mapping table holds the field drop-down for the template title in that row.
QComboBox* mapping_box(TemplateFillTab& tab, int row) {
    return qobject_cast<QComboBox*>(tab.mapping_table->cellWidget(row, 1));
}

struct FillEnd {
    bool ended = false;
    bool ok = false;
    QString message;
    // Read right after the click, before the event loop runs, so it shows the button's state while
    // the fill works off the window thread.
    bool button_disabled = false;  // while the fill ran
};

// Clicks the fill button and waits for the end of the fill.
FillEnd fill(TemplateFillTab& tab) {
    // The spy exists before the click, so an emission during the click is recorded too.
    QSignalSpy finished(&tab, &TemplateFillTab::fill_finished);
    tab.fill_button->click();
    FillEnd end;
    end.button_disabled = !tab.fill_button->isEnabled();
    // Waits up to 20 seconds; on timeout the result keeps ended false and the caller's checks
    // fail.
    if (!finished.wait(20000)) return end;
    // fill_finished carries the success flag first and the message second.
    const QList<QVariant> args = finished.takeFirst();
    end.ended = true;
    end.ok = args.at(0).toBool();
    end.message = args.at(1).toString();
    return end;
}

// findText gives -1 when no register has that display name.
int register_index(TemplateFillTab& tab, const QString& display_name) {
    return tab.register_box->findText(display_name);
}
}  // namespace

class TestTemplateFillTab : public QObject {
    Q_OBJECT
private slots:
    void fills_a_sheet_with_a_changed_mapping() {
        TemplateFillFixture f;
        ScriptedPrompts script;
        OpenedFolders opened;
        TemplateFillTab tab;
        const QString tpl = f.sheet_template(QStringLiteral("openpyxl"));
        // File dialog answers are taken in order: this one by the choose button, the next by the
        // fill's save dialog.
        script.file_answers << tpl;
        tab.choose_button->click();
        QCOMPARE(tab.file_label->text(), QStringLiteral("openpyxl_模板.xlsx"));
        // Seven fields are recognised but only the first five are listed, then an ellipsis.
        QCOMPARE(tab.fields_label->text(),
                 QStringLiteral("已识别 7 个字段：序号, 姓名, 身份证号, 联系电话, 银行卡号..."));
        QCOMPARE(column_texts(tab.mapping_table, 0),
                 (QStringList{"序号", "姓名", "身份证号", "联系电话", "银行卡号", "补贴金额", "备注"}));
        // Column 2 shows each row's state; column 0 holds the template titles in sheet order.
        QCOMPARE(column_texts(tab.mapping_table, 2),
                 (QStringList{"⚠️ 未匹配", "✅ 已匹配", "✅ 已匹配", "✅ 已匹配", "✅ 已匹配",
                              "⚠️ 未匹配", "⚠️ 未匹配"}));
        // Unmatched states are drawn amber (#d97706), matched ones green (#16a34a).
        QCOMPARE(tab.mapping_table->item(0, 2)->foreground().color(), QColor("#d97706"));
        QCOMPARE(tab.mapping_table->item(1, 2)->foreground().color(), QColor("#16a34a"));
        QCOMPARE(mapping_box(tab, 2)->currentText(), QStringLiteral("身份证号"));
        // Item 0 of every drop-down is the do-not-fill entry.
        QCOMPARE(mapping_box(tab, 0)->itemText(0), QStringLiteral("（不填充）"));

        // The clerk maps 备注 to 门牌号 and leaves 联系电话 out.
        mapping_box(tab, 6)->setCurrentText(QStringLiteral("门牌号"));
        // A drop-down change updates that row's state at once: 备注 becomes matched, and 联系电话 set to
        // index 0 becomes unmatched.
        mapping_box(tab, 3)->setCurrentIndex(0);
        QCOMPARE(tab.mapping_table->item(6, 2)->text(), QStringLiteral("✅ 已匹配"));
        QCOMPARE(tab.mapping_table->item(3, 2)->text(), QStringLiteral("⚠️ 未匹配"));

        const QString out = f.path(QStringLiteral("名单_已填写.xlsx"));
        script.file_answers << out;
        const FillEnd end = fill(tab);
        QVERIFY(end.ended);
        QVERIFY2(end.ok, qPrintable(end.message));
        // The button was off during the fill and is on again after it.
        QVERIFY(end.button_disabled);
        QVERIFY(tab.fill_button->isEnabled());
        const QString message = QStringLiteral("成功填充3人（表头在第3行），未找到1人（王五），跳过3行非数据行");
        QCOMPARE(script.messages().last(),
                 QStringLiteral("info|成功|填充完成！\n数据来源：居民管理 - 居民信息\n填充结果：%1\n保存路径：%2")
                     .arg(message, out));
        QCOMPARE(tab.result_label->text(), QStringLiteral("✅ 填充完成，%1，已保存到：%2").arg(message, out));
        // After a successful fill the tab opens the folder holding the output.
        QCOMPARE(opened.paths, QStringList{f.outside.path()});
        // Row index 3 counts from 0: sheet row 4, the first under the header on row 3.
        const QJsonArray row = f.inspect_sheet(out)["sheets"][QStringLiteral("发放名单")].toArray()[3].toArray();
        QCOMPARE(row[3], QJsonValue());                  // 联系电话 left out
        QCOMPARE(row[6].toString(), QStringLiteral("幸福路1号"));  // 备注 ← 门牌号
    }

    // Another register gets a mapping of its own fields.
    void register_change_matches_again() {
        TemplateFillFixture f;
        ScriptedPrompts script;
        TemplateFillTab tab;
        tab.load_template(f.sheet_template(QStringLiteral("openpyxl")));
        tab.register_box->setCurrentIndex(register_index(tab, QStringLiteral("党建管理 - 党员管理")));
        // Switching the register rebuilds every drop-down from that register's fields and matches
        // the titles again.
        QVERIFY(mapping_box(tab, 2)->findText(QStringLiteral("入党日期")) > 0);
        // 银行卡号 finds no field among the party members' and falls back to index 0.
        QCOMPARE(mapping_box(tab, 4)->currentIndex(), 0);  // 银行卡号: party members have none
        // mapping() yields pairs of title and field; row 2 still maps to 身份证号.
        QCOMPARE(tab.mapping().at(2).second, QStringLiteral("身份证号"));
    }

    void preview() {
        TemplateFillFixture f;
        ScriptedPrompts script;
        TemplateFillTab tab;
        tab.preview_button->click();
        // Preview needs no template; it lists at most ten of the register's records, here five,
        // one per line after two header lines and a blank line.
        QCOMPARE(tab.result_label->text().split('\n').mid(0, 6),
                 (QStringList{"数据来源：居民管理 - 居民信息", "共查询到 5 条记录（预览前10条）", "",
                              "1. 姓名: 张三, 身份证号: 110101199001011234, 性别: 男",
                              "2. 姓名: 李四, 身份证号: 110101198502023456, 性别: 女", "3. 姓名: 赵六"}));
        tab.register_box->setCurrentIndex(register_index(tab, QStringLiteral("民政管理 - 低保户")));
        tab.preview_button->click();
        // An empty register gives an info prompt instead of a list.
        QCOMPARE(script.messages().last(), QStringLiteral("info|预览|该模块暂无数据"));
    }

    void word_template_and_wrong_steps() {
        TemplateFillFixture f;
        ScriptedPrompts script;
        OpenedFolders opened;
        TemplateFillTab tab;
        // Filling before any template is loaded only prompts.
        tab.fill_button->click();
        QCOMPARE(script.messages().last(), QStringLiteral("info|提示|请先上传模板文件"));
        tab.load_template(f.path(QStringLiteral("名单.csv")));
        QCOMPARE(script.messages().last(), QStringLiteral("warning|提示|不支持的文件格式"));

        const QString word = f.word_template();
        tab.load_template(word);
        // One row per placeholder found in the form.
        QCOMPARE(tab.mapping_table->rowCount(), 5);
        // The filled copy may not replace the template.
        script.file_answers << word;
        // Choosing the template itself as the save path ends the fill in failure, with an error
        // prompt that closes on numbered hints.
        FillEnd end = fill(tab);
        QVERIFY(end.ended && !end.ok);
        QVERIFY(script.messages().last().startsWith(QStringLiteral("error|填充失败|填充失败！\n\n错误原因：")));
        QVERIFY(script.messages().last().endsWith(QStringLiteral("4. 模板是否有复杂格式（合并单元格等）")));

        const QString out = f.path(QStringLiteral("申请表_已填写.docx"));
        script.file_answers << out;
        end = fill(tab);
        QVERIFY2(end.ended && end.ok, qPrintable(end.message));
        QCOMPARE(f.inspect_word(out)["paragraphs"].toArray()[0].toString(),
                 QStringLiteral("申请人：张三，登记名张三"));

        tab.register_box->setCurrentIndex(register_index(tab, QStringLiteral("民政管理 - 低保户")));
        script.file_answers << f.path(QStringLiteral("空.docx"));
        end = fill(tab);
        QVERIFY(end.ended && !end.ok);
        // An empty register ends the fill, and the chosen output file is never created.
        QCOMPARE(script.messages().last(), QStringLiteral("info|提示|该模块暂无数据可填充"));
        QVERIFY(!QFile::exists(f.path(QStringLiteral("空.docx"))));

        // A form without placeholders shows no fields.
        const QString plain = f.path(QStringLiteral("无字段.docx"));
        DocxBuilder builder;
        builder.add_paragraph(QStringLiteral("本表无需填写"));
        // A form with one paragraph and no placeholders.
        QVERIFY(builder.save(plain, nullptr));
        tab.load_template(plain);
        QCOMPARE(script.messages().last(), QStringLiteral("warning|提示|未能识别模板字段，请检查模板格式"));
        // Loading it leaves the mapping table empty.
        QCOMPARE(tab.mapping_table->rowCount(), 0);
    }
};

QTEST_MAIN(TestTemplateFillTab)
#include "tst_template_fill_tab.moc"
