// The page "知禾智库" driven offscreen: its tabs, importing and deleting knowledge documents, the
// search test, the security settings and the logged conversations.
#include "assistant/assistant_admin_page.h"
#include "assistant/conversation_log_tab.h"
#include "assistant/knowledge_docs_tab.h"
#include "assistant/security_settings_tab.h"
#include "documents/template_fill_tab.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/sqlite_db.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

namespace {
// Collects each row's text in list order, so a whole list, including a placeholder row, can be
// checked with one QCOMPARE.
QStringList item_texts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Creates or truncates the file and writes the bytes, so empty bytes leave an empty file on disk.
// The path is returned whether or not the open succeeded, so a write that failed only shows up
// later as a failed import.
QString write_text(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}
}  // namespace

// Each test function gets its own data directory through init and cleanup. The tabs under test are
// built inside the test, after the schema exists, so each one loads whatever rows that test has
// seeded.
class TstAssistantAdminPage : public QObject {
    Q_OBJECT

    TestDataDir* m_env = nullptr;

    // Imports through the button and the file dialog; the import runs on its own thread.
    bool import_through_button(KnowledgeDocsTab& tab, ScriptedPrompts& prompts,
                               const QString& path) {
        // The path is queued as the answer to the file dialog that the click opens.
        prompts.file_answers << path;
        // The spy is attached before the click, so a finish signal sent while the test is still in
        // this function is not missed.
        QSignalSpy finished(&tab, &KnowledgeDocsTab::import_finished);
        tab.import_button->click();
        // Right after the click the import must already be running and the button disabled. If
        // either check fails, false is returned so the caller's QVERIFY fails. Otherwise wait()
        // spins the event loop for up to 20 s until the worker's finish signal is delivered.
        if (!tab.importing() || tab.import_button->isEnabled()) return false;
        return finished.wait(20000);
    }

private slots:
    // A fresh data directory, then the schema, so no test sees rows or settings that another test
    // left behind.
    void init() {
        m_env = new TestDataDir;
        init_db();
    }
    // Resetting the pointer after the delete means a later init starts from null rather than from
    // freed memory.
    void cleanup() {
        delete m_env;
        m_env = nullptr;
    }

    // Besides the titles and their order, the widget at index 4 must be the page's own
    // template_tab member.
    void tabs_in_order() {
        AssistantAdminPage page;
        QStringList titles;
        for (int i = 0; i < page.tabs->count(); ++i) titles << page.tabs->tabText(i);
        QCOMPARE(titles,
                 (QStringList{"📖 使用说明", "📚 知识库", "🔐 安全设置", "💬 对话历史", "📋 模板填充"}));
        QCOMPARE(page.tabs->widget(4), page.template_tab);
    }

    // With no documents the list holds one placeholder row. Clicking delete with nothing selected
    // only shows the "请先选择要删除的文档" notice.
    void import_list_delete() {
        ScriptedPrompts prompts;
        KnowledgeDocsTab tab;
        QCOMPARE(item_texts(tab.doc_list), QStringList{"暂无文档，点击【导入文档】添加"});
        tab.delete_button->click();
        QCOMPARE(prompts.messages(), QStringList{"info|提示|请先选择要删除的文档"});
        // The placeholder line selected does nothing.
        tab.doc_list->setCurrentRow(0);
        // Cleared so that the next check sees only what the second click shows: the selected
        // placeholder row must bring up no prompt at all.
        prompts.clear();
        tab.delete_button->click();
        QVERIFY(prompts.shown.isEmpty());

        // A name with "|" in it is deleted whole.
        const QString path = write_text(m_env->root(), QStringLiteral("低保|通知.txt"),
                                        "低保标准每人每月620元\n\n申请低保须具备的条件");
        // The name contains "|", the same character the list row uses as a separator. Later the
        // delete confirmation must still quote the full name.
        QVERIFY(import_through_button(tab, prompts, path));
        QCOMPARE(prompts.last().kind, QStringLiteral("info"));
        QCOMPARE(prompts.last().title, QStringLiteral("成功"));
        // This two-paragraph text is expected to give a single chunk, and the success message
        // reports that count.
        QCOMPARE(prompts.last().text, QStringLiteral("导入成功，共1个分块"));
        QVERIFY(tab.import_button->isEnabled());
        QVERIFY(!tab.progress->isVisible());
        QCOMPARE(tab.doc_list->count(), 1);
        // The row is the icon, the name, "  |  ", the chunk count, "  |  " and a second-precision
        // timestamp. "|" and "." are escaped in the pattern, and QVERIFY2 prints the actual row
        // when the match fails.
        QVERIFY2(QRegularExpression(QStringLiteral("^📄 低保\\|通知\\.txt  \\|  1个分块  \\|  "
                                                   "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(tab.doc_list->item(0)->text())
                     .hasMatch(),
                 qPrintable(tab.doc_list->item(0)->text()));

        // A failed import says why and leaves the list as it was.
        QVERIFY(import_through_button(tab, prompts,
                                      write_text(m_env->root(), QStringLiteral("空.txt"), "")));
        // An empty file fails with the extraction message and the list keeps its single row.
        QCOMPARE(prompts.last().title, QStringLiteral("失败"));
        QCOMPARE(prompts.last().text, QStringLiteral("文件内容为空或无法提取文本"));
        QCOMPARE(tab.doc_list->count(), 1);

        // The real row is now selected. The No answer is queued before the click because the click
        // is what asks the question.
        tab.doc_list->setCurrentRow(0);
        prompts.answers << QMessageBox::No;
        tab.delete_button->click();
        QCOMPARE(prompts.last().text, QStringLiteral("确定删除文档【低保|通知.txt】吗？"));
        QCOMPARE(tab.doc_list->count(), 1);
        // After Yes the document is removed and the list falls back to its placeholder row.
        prompts.answers << QMessageBox::Yes;
        tab.delete_button->click();
        QCOMPARE(item_texts(tab.doc_list), QStringList{"暂无文档，点击【导入文档】添加"});
    }

    // Searching with an empty keyword only asks for one. Pressing Return in the edit runs the same
    // search as the button, and a keyword with no hits is named in the reply.
    void search_test() {
        KnowledgeDocsTab tab;
        tab.search_button->click();
        QCOMPARE(tab.result_box->toPlainText(), QStringLiteral("请输入搜索关键词"));
        tab.search_edit->setText(QStringLiteral("兵役"));
        QTest::keyClick(tab.search_edit, Qt::Key_Return);
        QCOMPARE(tab.result_box->toPlainText(), QStringLiteral("未找到与「兵役」相关的内容"));

        // The long chunk is 2 + 250 = 252 characters, which is over 200, so the report keeps its
        // first 200 characters and adds "...".
        const QString long_chunk = QStringLiteral("低保") + QString(250, QChar(0x4E00));
        // Hits are grouped by document in the order each document first appears. The two 甲 hits,
        // first and third in the input, become [1] and [2] under 甲, so the header counts 3 hits
        // from 2 documents. A line of 50 "=" follows the header.
        const QString report = knowledge_search_report(
            QStringLiteral("低保"), {{QStringLiteral("甲"), QStringLiteral("低保标准")},
                                     {QStringLiteral("乙"), long_chunk},
                                     {QStringLiteral("甲"), QStringLiteral("低保条件")}});
        QCOMPARE(report, QStringLiteral("搜索关键词：低保\n找到 3 条相关内容，来自 2 个文档\n") +
                             QString(50, QLatin1Char('=')) +
                             QStringLiteral("\n\n📖 文档：甲\n  [1] 低保标准\n  [2] 低保条件\n\n"
                                            "📖 文档：乙\n  [1] ") +
                             long_chunk.left(200) + QStringLiteral("...\n"));
    }

    void security_settings() {
        {
            // The settings are stored before the tab is built so that it loads them. The block
            // closes this connection before the tab opens the database.
            SqliteConnection conn(DB_NAME());
            conn.exec(
                QStringLiteral("INSERT OR REPLACE INTO ai_security_config VALUES "
                               "('allowed_tables', 'resident,party_member'), "
                               "('mask_enabled', '0')"));
        }
        ScriptedPrompts prompts;
        SecuritySettingsTab tab;
        // There are 37 table checkboxes and the first is resident. Masking is off as stored, while
        // the read-only box is on even though no row stores it.
        QCOMPARE(tab.table_checks.size(), 37);
        QCOMPARE(tab.table_checks.at(0)->text(), QStringLiteral("居民信息（resident）"));
        QVERIFY(!tab.mask_check->isChecked());
        QVERIFY(tab.read_only_check->isChecked());
        // Each checkbox carries its table name in the "table" property, so the ticked names come
        // out in checkbox order.
        QStringList ticked;
        for (QCheckBox* check : tab.table_checks)
            if (check->isChecked()) ticked << check->property("table").toString();
        // As stored: saving again does not widen the assistant's reach.
        QCOMPARE(ticked, (QStringList{"resident", "party_member"}));

        // Turning masking on and unticking resident must leave only party_member in allowed_tables
        // and '1' in mask_enabled.
        tab.mask_check->setChecked(true);
        tab.table_checks.at(0)->setChecked(false);
        tab.save_button->click();
        QCOMPARE(prompts.messages(), QStringList{"info|成功|安全设置已保存"});
        SqliteConnection conn(DB_NAME());
        QCOMPARE(conn.scalar(QStringLiteral("SELECT config_value FROM ai_security_config WHERE "
                                            "config_key = 'allowed_tables'"))
                     .toString(),
                 QStringLiteral("party_member"));
        QCOMPARE(conn.scalar(QStringLiteral("SELECT config_value FROM ai_security_config WHERE "
                                            "config_key = 'mask_enabled'"))
                     .toString(),
                 QStringLiteral("1"));

        // A view with this name replaces the table. SQLite rejects writes to a view that has no
        // triggers, so the next save fails and shows the error prompt.
        conn.exec(QStringLiteral("DROP TABLE ai_security_config"));
        conn.exec(
            QStringLiteral("CREATE VIEW ai_security_config AS SELECT 'a' AS config_key, "
                           "'b' AS config_value"));
        prompts.clear();
        tab.save_button->click();
        QCOMPARE(prompts.messages(), QStringList{"error|错误|安全设置保存失败，请查看控制台日志"});
    }

    void conversation_log() {
        ScriptedPrompts prompts;
        {
            // A tab built over an empty chat_history shows only the placeholder. The block
            // destroys it before rows are inserted.
            ConversationLogTab tab;
            QCOMPARE(item_texts(tab.history_list), QStringList{"暂无对话历史"});
        }
        SqliteConnection conn(DB_NAME());
        // i % 60 keeps the minute field between 00 and 59, so the 60th row gets 09:00:00. Each
        // question is 4 + 60 characters and each answer 4 + 100.
        for (int i = 1; i <= 60; ++i)
            conn.exec(QStringLiteral("INSERT INTO chat_history (session_id, user_message, "
                                     "ai_message, created_at) VALUES ('default', ?, ?, ?)"),
                      {QStringLiteral("问题%1").arg(i) + QString(60, QChar(0x95EE)),
                       QStringLiteral("回答%1").arg(i) + QString(100, QChar(0x7B54)),
                       QStringLiteral("2025-03-01 09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))});
        ConversationLogTab tab;
        // Of the 60 rows, only 50 are listed.
        QCOMPARE(tab.history_list->count(), 50);
        const QString question = QStringLiteral("问题60") + QString(60, QChar(0x95EE));
        const QString answer = QStringLiteral("回答60") + QString(100, QChar(0x7B54));
        // The row for i = 60 is expected first. The question is cut to 50 of its 64 characters
        // with no marker, and the answer to 80 of its 104 characters followed by "...".
        QCOMPARE(tab.history_list->item(0)->text(),
                 QStringLiteral("🕐 2025-03-01 09:00:00\n👤 ") + question.left(50) +
                     QStringLiteral("\n🤖 ") + answer.left(80) + QStringLiteral("..."));

        // Answering No keeps all 50 rows. Answering Yes empties both the list and the table.
        prompts.answers << QMessageBox::No;
        tab.clear_button->click();
        QCOMPARE(prompts.last().text, QStringLiteral("确定清空所有对话历史吗？"));
        QCOMPARE(tab.history_list->count(), 50);
        prompts.answers << QMessageBox::Yes;
        tab.clear_button->click();
        QCOMPARE(item_texts(tab.history_list), QStringList{"暂无对话历史"});
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_history")).toInt(), 0);

        // With the table gone, refresh puts a single row that starts with the load-failure text.
        conn.exec(QStringLiteral("DROP TABLE chat_history"));
        tab.refresh_button->click();
        QVERIFY2(tab.history_list->item(0)->text().startsWith(QStringLiteral("加载历史失败：")),
                 qPrintable(tab.history_list->item(0)->text()));
    }
};

QTEST_MAIN(TstAssistantAdminPage)
#include "tst_assistant_admin_page.moc"
