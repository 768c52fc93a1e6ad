// The chat's document actions driven offscreen: the rows they write into the conversation and
// the download button of the filled copy, with the prompts answered by a script.
#include "assistant/chat_dialog.h"
#include "assistant/chat_document_actions.h"
#include "core/database.h"
#include "document_fixture.h"
#include "ui/prompts.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {
void make_residents(const DocumentFixture& fx) {
    exec_sql(fx.env.db_path(),
             QStringLiteral("INSERT INTO resident (name, idcard, gender, phone, house_no, relation) "
                            "VALUES ('王建华', '420102195403128816', '男', '13807165521', '3号', '户主'),"
                            "('陈秀英', '420102195608094427', '女', '13971032258', '3号', '配偶');"));
}

// What a row shows: its labels' texts (a bubble's markup read as its lines), then its buttons'
// texts, each on a line.
QString row_text(QWidget* row) {
    // The pattern is static, so it is compiled once for all calls. The order of the replacements
    // matters. `<br>` becomes a newline before the tags are stripped; otherwise a bubble's line
    // breaks would vanish with its other tags. `&amp;` is decoded last, so a text such as
    // "&amp;lt;" ends as "&lt;" and not as "<".
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QStringList texts;
    // Labels whose text is empty are skipped, so they add no blank lines to the strings the tests
    // compare.
    for (QLabel* label : row->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << QString(label->text())
                         .replace(QStringLiteral("<br>"), QStringLiteral("\n"))
                         .remove(tag)
                         .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
                         .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                         .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                         .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                         .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Buttons are added only after every label. A row with a download button therefore ends with
    // that button's text, and the tests can check it with endsWith.
    for (QPushButton* button : row->findChildren<QPushButton*>()) texts << button->text();
    return texts.join(QLatin1Char('\n'));
}

// Each row becomes "objectName:text", for example "systemRow:📄 开始模板填充：发放名册.xlsx". One comparison
// then checks both the kind of row and what it shows.
QStringList conversation(const ChatDialog& dialog) {
    QStringList rows;
    for (QWidget* row : dialog.message_rows())
        rows << row->objectName() + QLatin1Char(':') + row_text(row);
    return rows;
}

// Waits until the conversation has `count` rows.
bool rows_arrive(const ChatDialog& dialog, int count) {
    // QTest::qWaitFor keeps processing events while it polls, so rows posted after the action has
    // returned can still arrive. It gives up after 20000 ms and returns false, which turns a
    // missing row into a failed QVERIFY instead of a hang. Having at least `count` rows satisfies
    // it, so a test that must rule out extra rows compares the size afterwards.
    return QTest::qWaitFor([&] { return dialog.message_rows().size() >= count; }, 20000);
}

// A heading and a four-column person table with one empty data row, and no paragraph that names an
// applicant, so the smart fill has to ask for the name.
const QByteArray FAMILY_FORM = R"([{"p": "家庭成员"},
    {"table": [["姓名", "性别", "身份证号", "联系电话"], ["", "", "", ""]]}])";
}  // namespace

// init() gives each test function a fresh fixture and cleanup() drops it. Files, residents and
// filled copies never carry over between tests or between data rows.
class TestChatDocumentActions : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() before every test function and before every data row of a data-driven
    // one. Each run therefore starts with a new fixture holding the same two residents.
    void init() {
        m_fx = std::make_unique<DocumentFixture>();
        make_residents(*m_fx);
    }
    void cleanup() { m_fx.reset(); }

    // A form without an applicant: the name is asked for, the filled copy offered.
    void smart_fill_asks_for_the_applicant() {
        // The dialog is never shown; its rows are read only through message_rows().
        ChatDialog dialog;
        const QString form = m_fx->form(QStringLiteral("救助申请.docx"), FAMILY_FORM);
        ScriptedPrompts script;
        // The answer has blanks on both sides, while the result row shows the bare name, so the
        // action is expected to trim what was typed.
        script.text_answers << QStringLiteral(" 王建华 ");
        smart_fill_from_chat(&dialog, form);
        // Three rows are expected: the start notice, the analysis summary, and the result with its
        // download button. The name prompt is answered between the second and the third.
        QVERIFY(rows_arrive(dialog, 3));
        const QStringList rows = conversation(dialog);
        QCOMPARE(rows.at(0), QStringLiteral("assistantRow:🧠 正在智能分析文档：救助申请.docx..."));
        // Only the tail of the summary is compared, which leaves out its paragraph and table
        // counts. The last line comes from the form having no applicant line.
        QVERIFY2(rows.at(1).endsWith(QStringLiteral("  - 家庭成员表：1个\n  - 赡养抚养扶养人表：0个\n"
                                                     "  - 未能自动识别申请人，需手动输入")),
                 qPrintable(rows.at(1)));
        // The script records every prompt it answers, in the order shown, so first() is the name
        // prompt.
        QCOMPARE(script.shown.first().title, QStringLiteral("输入申请人姓名"));
        QCOMPARE(script.shown.first().text,
                 QStringLiteral("请输入申请人姓名（用于查询家庭成员和赡养抚养扶养人信息）："));
        QVERIFY2(rows.at(2).contains(QStringLiteral("👤 申请人：王建华\n")), qPrintable(rows.at(2)));
        // Two people are filled and counted, although the template's table has a single data row.
        QVERIFY(rows.at(2).contains(QStringLiteral("家庭成员：填充2人（共2人）")));
        QVERIFY(rows.at(2).endsWith(QStringLiteral("\n📥 下载 救助申请_已填充.docx")));
        // The filled copy lands in the fixture's outside folder under the form's base name plus
        // _已填充, with the .docx extension kept.
        QVERIFY(QFile::exists(m_fx->outside.filePath(QStringLiteral("救助申请_已填充.docx"))));
    }

    // Each data row gives the file, the scripted answer and the expected last row. An empty `last`
    // marks the spreadsheet case, where no row is expected at all. A blank answer ends exactly
    // like a cancelled input.
    void smart_fill_stops_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("answer");  // "CANCEL": the input is cancelled
        QTest::addColumn<QString>("last");
        QTest::newRow("cancelled") << "表.docx" << "CANCEL" << "assistantRow:❌ 已取消智能填充";
        QTest::newRow("blank name") << "表.docx" << "  " << "assistantRow:❌ 已取消智能填充";
        QTest::newRow("unknown resident")
            << "表.docx" << "无此人" << "assistantRow:❌ 智能填充失败：未找到居民：无此人";
        QTest::newRow("spreadsheet") << "表.xlsx" << "" << "";
    }
    void smart_fill_stops() {
        QFETCH(QString, file);
        QFETCH(QString, answer);
        QFETCH(QString, last);
        ChatDialog dialog;
        // Word files get the family form; any other name gets a workbook with a header row only.
        const QString path = file.endsWith(QStringLiteral(".docx"))
                                 ? m_fx->form(file, FAMILY_FORM)
                                 : m_fx->workbook(file, R"([["姓名", "身份证号"]])");
        ScriptedPrompts script;
        // A nullopt in the answer queue stands for a cancelled input, as the column comment says.
        script.text_answers << (answer == QStringLiteral("CANCEL") ? std::nullopt
                                                                   : std::optional<QString>(answer));
        smart_fill_from_chat(&dialog, path);
        if (last.isEmpty()) {
            // A spreadsheet is turned away with a warning box, recorded as "kind|title|text",
            // before anything is posted. Waiting for rows here would only time out, so this case
            // returns early.
            QCOMPARE(script.messages(),
                     QStringList{QStringLiteral("warning|提示|智能分析填充仅支持Word文档（.docx）")});
            QVERIFY(dialog.message_rows().isEmpty());
            return;
        }
        // The start notice, the summary, and then the stopping message in place of the result row.
        QVERIFY(rows_arrive(dialog, 3));
        QCOMPARE(conversation(dialog).last(), last);
        // None of the stopping paths may leave a filled copy behind.
        QVERIFY(!QFile::exists(m_fx->outside.filePath(QStringLiteral("表_已填充.docx"))));
    }

    // The spreadsheet quick fill: start row, the header and mapping rows, the download row.
    void quick_fill_of_a_roster() {
        ChatDialog dialog;
        const QString roster = m_fx->workbook(
            QStringLiteral("发放名册.xlsx"),
            R"([["序号", "领款人", "身份证号", "联系电话"], [1, "王建华"], [2, "李四"], [3, "合计"]])");
        // No answers are queued, because the spreadsheet path asks no question in this test.
        fill_template_from_chat(&dialog, roster);
        // Three system rows report progress, and then the assistant row carries the result and the
        // download button.
        QVERIFY(rows_arrive(dialog, 4));
        const QStringList rows = conversation(dialog);
        QCOMPARE(rows.at(0), QStringLiteral("systemRow:📄 开始模板填充：发放名册.xlsx"));
        // Positions are shown counted from one. The header at row index 0 reads 第1行, and the name
        // column at index 1 reads 第2列.
        QCOMPARE(rows.at(1), QStringLiteral("systemRow:✅ 已识别表头在第1行，姓名列在第2列"));
        // Three of the four headers map: 领款人 as an alias of the name, plus 身份证号 and 联系电话. 序号 maps
        // to nothing.
        QCOMPARE(rows.at(2), QStringLiteral("systemRow:✅ 字段匹配完成：3个字段已匹配"));
        // The one registered resident is filled. The unregistered name is listed as not found. The
        // 合计 row counts as one skipped non-data row.
        QCOMPARE(rows.at(3),
                 QStringLiteral("assistantRow:✅ 模板填充完成！\n\n📄 文件：发放名册.xlsx\n"
                                "📊 表头行：第1行\n✅ 成功填充：1人\n❌ 未找到：李四\n"
                                "⏭️ 跳过非数据行：1行\n\n📥 点击下方按钮下载填充后的文件\n"
                                "📥 下载 发放名册_已填充.xlsx"));
        // inspect_xlsx returns the sheet as an array of row arrays. Row 1 is the first data row,
        // and cell 3 is its 联系电话 column, which must now hold that resident's stored phone.
        QCOMPARE(DocumentFixture::inspect_xlsx(m_fx->outside.filePath(
                                                   QStringLiteral("发放名册_已填充.xlsx")))
                     .at(1)
                     .toArray()
                     .at(3)
                     .toString(),
                 QStringLiteral("13807165521"));
    }

    // "no_header" is a workbook whose only known header is 姓名, which does not qualify as a header
    // row. "csv" is a text file the workbook reader cannot open; the reader's own message follows
    // the prefix and is not compared.
    void quick_fill_failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("last");
        QTest::newRow("no header row")
            << "no_header"
            << "assistantRow:❌ 模板填充失败：\n未找到表头行或姓名列。\n"
               "请确保模板中有'姓名'列（支持别名：单位或姓名、领款人等）。";
        QTest::newRow("csv") << "csv" << "assistantRow:❌ 模板填充失败：";
    }
    void quick_fill_failures() {
        QFETCH(QString, kind);
        QFETCH(QString, last);
        ChatDialog dialog;
        const QString path =
            kind == QStringLiteral("csv")
                ? m_fx->write_file(QStringLiteral("名单.csv"), "姓名,身份证号\n王建华,\n")
                : m_fx->workbook(QStringLiteral("名单.xlsx"), R"([["姓名", "金额"]])");
        fill_template_from_chat(&dialog, path);
        // Exactly two rows are allowed: the start notice and the failure. No header or mapping
        // progress row may appear when the file fails.
        QVERIFY(rows_arrive(dialog, 2));
        const QStringList rows = conversation(dialog);
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.last().startsWith(last), qPrintable(rows.last()));
    }

    // A Word form: its list filled from the residents, its placeholders from the resident the
    // clerk names; a second fill for someone else replaces the first copy.
    void quick_fill_of_a_word_form() {
        // The paragraph holds two placeholders, filled from the resident named at the prompt. The
        // table's 领款人 column already names a registered resident in its data row.
        const QString form = m_fx->form(QStringLiteral("领款单.docx"), R"([
            {"p": "领款人：{{姓名}}，身份证号：{{身份证号}}"},
            {"table": [["领款人", "身份证号", "联系电话"], ["陈秀英", "", ""]]}
        ])");
        // Both rounds write the same path. The paragraph check in the second round also shows that
        // the first copy was replaced, not kept.
        const QString output = m_fx->outside.filePath(QStringLiteral("领款单_已填充.docx"));
        for (const QString& person : {QStringLiteral("王建华"), QStringLiteral("陈秀英")}) {
            ChatDialog dialog;
            ScriptedPrompts script;
            script.text_answers << person;
            fill_template_from_chat(&dialog, form);
            QVERIFY(rows_arrive(dialog, 2));
            // The Word path asks with its own title, which differs from the 输入申请人姓名 prompt of the
            // smart fill.
            QCOMPARE(script.shown.first().title, QStringLiteral("输入居民姓名"));
            // A Word form produces only two rows, with no header or mapping progress rows. The two
            // placeholders counted are the two in the paragraph.
            QCOMPARE(conversation(dialog),
                     QStringList({QStringLiteral("systemRow:📄 开始模板填充：领款单.docx"),
                                  QStringLiteral("assistantRow:✅ Word模板填充完成！\n\n"
                                                 "📄 文件：领款单.docx\n📊 已自动识别并填充表格数据\n"
                                                 "🔤 已替换2个占位符\n\n"
                                                 "📥 点击下方按钮下载填充后的文件\n"
                                                 "📥 下载 领款单_已填充.docx")}));
            const QJsonObject filled = DocumentFixture::inspect_docx(output);
            QCOMPARE(filled.value(QStringLiteral("paragraphs")).toArray().at(0).toString(),
                     QStringLiteral("领款人：%1，身份证号：%2")
                         .arg(person, person == QStringLiteral("王建华")
                                          ? QStringLiteral("420102195403128816")
                                          : QStringLiteral("420102195608094427")));
            // The table line is the same in both rounds. The row is filled for the name it already
            // holds, whoever was named at the prompt.
            QCOMPARE(table_lines(filled, 0).at(1),
                     QStringLiteral("陈秀英|420102195608094427|13971032258"));
        }
    }

    // "nothing to fill" is a form with neither placeholders nor a table with a name column. The
    // other rows hold only a placeholder, so the answer to the name prompt decides the outcome; a
    // blank answer ends as a cancel does.
    void word_fill_stops_data() {
        QTest::addColumn<QByteArray>("blocks");
        QTest::addColumn<QString>("answer");  // "CANCEL": the input is cancelled
        QTest::addColumn<QString>("last");
        const QByteArray placeholders_only = R"([{"p": "兹证明{{姓名}}系本村村民"}])";
        QTest::newRow("nothing to fill")
            << QByteArray(R"([{"p": "情况说明"}])") << ""
            << "assistantRow:❌ 模板填充失败：\n未在Word文档中找到占位符（{{字段名}}）或包含姓名列的表格。"
               "\n\n请确保模板中使用{{姓名}}、{{身份证号}}等占位符，或表格中包含'姓名'列。";
        QTest::newRow("no resident named") << placeholders_only << "  "
                                           << "assistantRow:❌ 已取消模板填充";
        QTest::newRow("cancelled") << placeholders_only << "CANCEL"
                                   << "assistantRow:❌ 已取消模板填充";
        QTest::newRow("unknown resident") << placeholders_only << "无此人"
                                          << "assistantRow:❌ Word模板填充失败：未找到居民：无此人";
    }
    void word_fill_stops() {
        QFETCH(QByteArray, blocks);
        QFETCH(QString, answer);
        QFETCH(QString, last);
        // Every row uses 证明.docx, so each checks that the same copy name stays absent.
        const QString form = m_fx->form(QStringLiteral("证明.docx"), blocks);
        ChatDialog dialog;
        ScriptedPrompts script;
        script.text_answers << (answer == QStringLiteral("CANCEL") ? std::nullopt
                                                                   : std::optional<QString>(answer));
        fill_template_from_chat(&dialog, form);
        // The start notice and the stopping row.
        QVERIFY(rows_arrive(dialog, 2));
        QCOMPARE(conversation(dialog).last(), last);
        QVERIFY(!QFile::exists(m_fx->outside.filePath(QStringLiteral("证明_已填充.docx"))));
    }

private:
    std::unique_ptr<DocumentFixture> m_fx;
};

// QTEST_MAIN supplies the application object that the dialog's widgets need. The other test files
// have no widgets and use QTEST_GUILESS_MAIN.
QTEST_MAIN(TestChatDocumentActions)
#include "tst_chat_document_actions.moc"
