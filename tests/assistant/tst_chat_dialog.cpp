// The chat window driven offscreen: answers of the real engine on a small village, masking,
// the history, the input keys, the buttons of an answer and a question that outlives its
// window.
#include "assistant/chat_dialog.h"
#include "assistant/chat_history.h"
#include "core/schema.h"
#include "residents/id_card_photos.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>

using assistant::QueryResult;

namespace {
// These values both seed the village and are looked for in shown text, to prove they appear only
// masked.
const QString ZHANG_ID = QStringLiteral("110101195001011234");
const QString ZHANG_PHONE = QStringLiteral("13800138000");
const QString LI_ID = QStringLiteral("110101195203041226");
const QString LI_PHONE = QStringLiteral("13912345678");
const QString WANG_ID = QStringLiteral("110101196006061111");
const QString WANG_PHONE = QStringLiteral("13700001111");
const QString SHORT_ID = QStringLiteral("110101199");  // nine characters: never masked

// A small village: the household at 5号 (张三, his wife 李梅 and their son 张小明, whose ID
// number has nine characters) and 王五 at 8号. 张三 and 王五 are party members and disabled;
// 张三 has a daughter who moved away and both sides of his ID card on file.
void make_village(const TestDataDir& env) {
    // The schema is built before the inserts. arg() fills seven slots, and %1 and %6 are used
    // again for the party_member and disabled rows. The moved-out child's household_id '1' ties
    // her to resident 1.
    init_db();
    exec_sql(env.db_path(),
             QStringLiteral(
                 "INSERT INTO resident (id, name, idcard, gender, birth_date, phone, house_no, "
                 "relation, family_count) VALUES "
                 "(1, '张三', '%1', '男', '1950-01', '%2', '5号', '户主', '3'),"
                 "(2, '李梅', '%3', '女', '1952-03', '%4', '5号', '配偶', '3'),"
                 "(3, '张小明', '%5', '男', '1980-05', '', '5号', '子', '3'),"
                 "(4, '王五', '%6', '男', '1960-06', '%7', '8号', '户主', '1');"
                 "INSERT INTO party_member (name, idcard) VALUES ('张三', '%1'), ('王五', '%6');"
                 "INSERT INTO disabled (name, idcard) VALUES ('张三', '%1'), ('王五', '%6');"
                 "INSERT INTO moved_out_children (household_id, name, gender, phone, "
                 "current_address, relation) VALUES ('1', '张小燕', '女', '18607198812', "
                 "'武汉市', '女');")
                 .arg(ZHANG_ID, ZHANG_PHONE, LI_ID, LI_PHONE, SHORT_ID, WANG_ID, WANG_PHONE));
    // Each side is a solid 320×200 image saved as PNG under the data root and then stored for
    // resident 1. The file name includes int(side), so the back does not overwrite the front.
    for (const auto& [side, colour] : {std::pair{IdCardSide::Front, Qt::red},
                                       std::pair{IdCardSide::Back, Qt::blue}}) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(colour);
        const QString source = env.root() + QStringLiteral("/side%1.png").arg(int(side));
        image.save(source, "PNG");
        QVERIFY(save_id_card_photo(1, side, source).ok);
    }
}

// Every text the widget shows (labels and buttons), in widget order.
QStringList shown_texts(QWidget* widget) {
    // findChildren searches recursively, so text inside nested cards is included, labels first and
    // then buttons.
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
    for (QPushButton* button : widget->findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

// Substring match: a text shown as part of a longer label or button still counts.
bool shows(QWidget* widget, const QString& text) {
    for (const QString& shown : shown_texts(widget))
        if (shown.contains(text)) return true;
    return false;
}

// Sends a question and waits for every answer; the last row of the conversation.
QWidget* answer_to(ChatDialog& dialog, const QString& question) {
    // Waits up to 20 s for pending() to reach zero. processEvents then lets rows added by queued
    // events appear. nullptr is returned on timeout or when there are no rows, so callers QVERIFY
    // the result.
    dialog.input->setPlainText(question);
    dialog.send_message();
    if (!QTest::qWaitFor([&] { return dialog.pending() == 0; }, 20000)) return nullptr;
    QCoreApplication::processEvents();
    return dialog.message_rows().isEmpty() ? nullptr : dialog.message_rows().last();
}

// An engine stand-in that answers every question with the same result and notes the questions.
struct FixedAnswer {
    // The result is copied when function() is called, so later changes to result do not reach a
    // function already built. The question list is shared through a shared_ptr, so the lambda,
    // wherever the dialog runs it, appends to the list the test reads.
    QueryResult result;
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
    ChatDialog::AskFunction function() const {
        auto copy = result;
        auto log = asked;
        return [copy, log](const QString& question) {
            *log << question;
            return copy;
        };
    }
};

// INSERT OR REPLACE on the key, so each call overwrites the previous setting.
void set_masking(const TestDataDir& env, const QString& value) {
    exec_sql(env.db_path(),
             QStringLiteral("INSERT OR REPLACE INTO ai_security_config (config_key, config_value) "
                            "VALUES ('mask_enabled', '%1')")
                 .arg(value));
}

// Returns the file's raw bytes, or an empty array when it cannot be opened.
QByteArray history_file() {
    QFile file(chat_history_path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

// The village is built once in initTestCase. init clears both kinds of history and turns masking
// back on before each function, so a test that changes them does not affect the next one.
class TestChatDialog : public QObject {
    Q_OBJECT

    // One data folder for the whole run: the engine is one per process.
    std::unique_ptr<TestDataDir> m_env;

private slots:
    void initTestCase() {
        m_env = std::make_unique<TestDataDir>();
        make_village(*m_env);
    }
    void init() {
        QFile::remove(chat_history_path());
        exec_sql(m_env->db_path(), QStringLiteral("DELETE FROM chat_history"));
        set_masking(*m_env, QStringLiteral("1"));
    }
    void cleanupTestCase() { m_env.reset(); }

    void person_answer_with_tags_family_and_photos() {
        ChatDialog dialog;
        // Masking of an 18-character ID keeps the first six and last four characters, and an
        // 11-digit phone keeps the first three and last four, each with four asterisks between.
        QWidget* row = answer_to(dialog, QStringLiteral("张三"));
        QVERIFY(row);
        QCOMPARE(row->objectName(), QStringLiteral("resultRow"));
        // Masked everywhere: the person grid, the family rows and the ID card.
        QVERIFY(shows(row, QStringLiteral("110101****1234")));
        QVERIFY(shows(row, QStringLiteral("138****8000")));
        QVERIFY(shows(row, QStringLiteral("110101****1226")));
        QVERIFY(shows(row, QStringLiteral("139****5678")));
        QVERIFY(!shows(row, ZHANG_ID));
        QVERIFY(!shows(row, LI_PHONE));
        // The nine-character ID is shown unchanged.
        QVERIFY(shows(row, SHORT_ID));
        QVERIFY(shows(row, QStringLiteral("张小燕（女）")));
        QVERIFY(shows(row, QStringLiteral("186****8812")));
        QVERIFY(!shows(row, QStringLiteral("18607198812")));
        // Tags in their colours, the family, both photos, the two jumps.
        QStringList badges;
        // Badges are found by the "tagBadge" object name, in widget order.
        for (QLabel* label : row->findChildren<QLabel*>(QStringLiteral("tagBadge")))
            badges << label->text();
        QCOMPARE(badges, (QStringList{QStringLiteral("党员"), QStringLiteral("残疾人")}));
        QVERIFY(shows(row, QStringLiteral("家庭成员（共")));
        QVERIFY(shows(row, QStringLiteral("李梅（配偶）")));
        // A 320×200 side scaled into 200×126 keeps its ratio, giving 200×125.
        const QList<QLabel*> photos = row->findChildren<QLabel*>(QStringLiteral("idCardPhoto"));
        QCOMPARE(photos.size(), 2);
        for (QLabel* photo : photos) {
            QVERIFY(!photo->pixmap().isNull());
            QVERIFY(photo->pixmap().width() <= 200 && photo->pixmap().height() <= 126);
        }
        QVERIFY(button(row, QStringLiteral("👤 查看居民信息详情")));
        QCOMPARE(dialog.last_person_name(), QStringLiteral("张三"));

        // The history: the question, the answer's title with its question; one logged row.
        QTRY_COMPARE(load_chat_history(chat_history_path()).size(), 2);
        const QList<ChatMessage> saved = load_chat_history(chat_history_path());
        QCOMPARE(saved.at(0), (ChatMessage{QStringLiteral("user"), QStringLiteral("张三"), {}}));
        QCOMPARE(saved.at(1).role, QStringLiteral("ai"));
        QCOMPARE(saved.at(1).query, std::optional<QString>(QStringLiteral("张三")));
        QVERIFY(!saved.at(1).content.isEmpty());
        // The database log holds one row for the exchange, while the history file holds two
        // messages.
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM chat_history")), QStringLiteral("1"));
    }

    void masking_follows_the_setting_per_value_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("masked");
        // Only "0", "no", "false" and "OFF", in the cases shown, turn masking off. A value that is
        // not recognised, such as "maybe", keeps it on.
        QTest::newRow("on") << "1" << true;
        QTest::newRow("OFF") << "OFF" << false;
        QTest::newRow("false") << "False" << false;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("anything else") << "maybe" << true;
    }
    void masking_follows_the_setting_per_value() {
        QFETCH(QString, setting);
        QFETCH(bool, masked);
        set_masking(*m_env, setting);
        ChatDialog dialog;
        // The setting must hold both for a single-person answer and for the cards of a cross
        // query.
        for (const QString& question : {QStringLiteral("张三"), QStringLiteral("党员里的残疾人")}) {
            QWidget* row = answer_to(dialog, question);
            QVERIFY(row);
            QCOMPARE(shows(row, ZHANG_ID), !masked);
            QCOMPARE(shows(row, QStringLiteral("110101****1234")), masked);
            QCOMPARE(shows(row, QStringLiteral("138****8000")), masked);
        }
    }

    void cross_query_cards_and_exports() {
        ChatDialog dialog;
        QWidget* row = answer_to(dialog, QStringLiteral("党员里的残疾人"));
        QVERIFY(row);
        QVERIFY(shows(row, QStringLiteral("共找到 2 人")));
        QVERIFY(shows(row, QStringLiteral("👤 张三")));
        QVERIFY(shows(row, QStringLiteral("👤 王五")));
        QVERIFY(shows(row, QStringLiteral("身份证：110101****1111  |  性别：男  |  电话：137****1111")));
        QVERIFY(shows(row, QStringLiteral("住址：8号")));

        ScriptedPrompts script;
        // The Excel path has no extension, and the export adds ".xlsx". The Word path already ends
        // in ".docx" and is used as given.
        const QString xlsx = m_env->root() + QStringLiteral("/out");  // extension added
        const QString docx = m_env->root() + QStringLiteral("/out.docx");
        // File answers are used in order: the first by the Excel export, the second by the Word
        // export.
        script.file_answers << xlsx << docx;
        button(row, QStringLiteral("📊 导出Excel"))->click();
        button(row, QStringLiteral("📄 导出Word"))->click();
        QCOMPARE(script.messages(),
                 (QStringList{QStringLiteral("info|导出成功|已导出到：") + xlsx + QStringLiteral(".xlsx"),
                              QStringLiteral("info|导出成功|已导出到：") + docx}));
        QVERIFY(QFile::exists(xlsx + QStringLiteral(".xlsx")));
        QVERIFY(QFile::exists(docx));

        // 查看详情 asks the window for the resident and closes 100 ms later.
        QSignalSpy opened(&dialog, &ChatDialog::open_resident_detail);
        dialog.show();
        // Only the first card's detail button is clicked.
        for (QPushButton* detail : row->findChildren<QPushButton*>())
            if (detail->text() == QStringLiteral("👁 查看详情")) {
                detail->click();
                break;
            }
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().first().toLongLong() > 0);
        // Polled because the window hides only after the 100 ms delay.
        QTRY_VERIFY(!dialog.isVisible());
    }

    void history_is_shown_again_and_cleared() {
        {
            // Answered at once, before the stored history is in: nothing is written twice.
            ChatDialog dialog;
            // The first dialog answers before its stored history has loaded, and the file ends up
            // with exactly two messages.
            QVERIFY(answer_to(dialog, QStringLiteral("你好")));
        }
        const QList<ChatMessage> saved = load_chat_history(chat_history_path());
        QCOMPARE(saved.size(), 2);
        {
            ChatDialog again;
            // This time the test waits for the two stored messages first. A second exchange then
            // brings the file to four, not six.
            QTRY_COMPARE(again.history().size(), 2);
            QVERIFY(answer_to(again, QStringLiteral("你好")));
        }
        QCOMPARE(load_chat_history(chat_history_path()).size(), 4);
        // The file is put back to the first two messages, so the reopened dialog should show
        // exactly those rows.
        QVERIFY(save_chat_history(chat_history_path(), saved));

        ChatDialog reopened;
        QTRY_COMPARE(reopened.history(), saved);
        QTest::qWait(150);  // past the welcome's moment: the history stands alone
        QCOMPARE(reopened.message_rows().size(), 2);
        QCOMPARE(reopened.message_rows().at(0)->objectName(), QStringLiteral("userRow"));
        QVERIFY(shows(reopened.message_rows().at(0), QStringLiteral("你好")));
        QCOMPARE(reopened.message_rows().at(1)->objectName(), QStringLiteral("assistantRow"));

        const QString logged = stored(QStringLiteral("SELECT COUNT(*) FROM chat_history"));
        // Clearing writes "[]" to the file and empties the history and the rows. The database log
        // keeps its count.
        reopened.clear_button->click();
        QCOMPARE(history_file(), QByteArray("[]"));
        QVERIFY(reopened.history().isEmpty());
        QTRY_VERIFY(reopened.message_rows().isEmpty());
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM chat_history")), logged);
    }

    void an_empty_history_gets_the_welcome() {
        ChatDialog dialog;
        // Polled because the welcome row is added after construction. It is shown but never stored
        // in history.
        QTRY_COMPARE(dialog.message_rows().size(), 1);
        QVERIFY(shows(dialog.message_rows().first(), QStringLiteral("你好，我是知禾")));
        QVERIFY(dialog.history().isEmpty());
    }

    void input_keys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("left");
        QTest::newRow("return sends") << "张三" << Qt::KeyboardModifiers() << 1 << "";
        QTest::newRow("shift+return breaks the line")
            << "张三" << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << "张三\n";
        // A blank input sends nothing and stays in the box unchanged.
        QTest::newRow("blanks send nothing") << "  \n " << Qt::KeyboardModifiers() << 0 << "  \n ";
    }
    void input_keys() {
        QFETCH(QString, typed);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, sent);
        QFETCH(QString, left);
        FixedAnswer engine;
        engine.result.intent = QStringLiteral("chat");
        engine.result.chat_reply = QStringLiteral("好的");
        ChatDialog dialog(nullptr, engine.function());
        dialog.input->setPlainText(typed);
        // The cursor is moved to the end so that Shift+Return's line break lands after the typed
        // text.
        dialog.input->moveCursor(QTextCursor::End);
        QTest::keyClick(dialog.input, Qt::Key_Return, modifiers);
        QTRY_COMPARE(dialog.pending(), 0);
        QCOMPARE(engine.asked->size(), sent);
        QCOMPARE(dialog.input->toPlainText(), left);
    }

    // Each candidate button is labelled "name（relation）- house number". Clicking one sends that
    // name as a new question, which the shared list records after the first one.
    void candidates_send_their_name() {
        FixedAnswer engine;
        engine.result.intent = QStringLiteral("person");
        engine.result.title = QStringLiteral("找到多个匹配");
        engine.result.multiple_results = {{1, QStringLiteral("张三"), ZHANG_ID, QStringLiteral("5号"),
                                           QStringLiteral("户主")},
                                          {9, QStringLiteral("张三丰"), QString(), QStringLiteral("9号"),
                                           QStringLiteral("子")}};
        ChatDialog dialog(nullptr, engine.function());
        QWidget* row = answer_to(dialog, QStringLiteral("张三"));
        QPushButton* second = button(row, QStringLiteral("张三丰（子）- 9号"));
        QVERIFY(second);
        second->click();
        QTRY_COMPARE(*engine.asked, (QStringList{QStringLiteral("张三"), QStringLiteral("张三丰")}));
    }

    void a_deleted_certificate_shows_the_failure_card() {
        // An empty file is enough, since only its existence matters to the card.
        const QString path = m_env->root() + QStringLiteral("/证明.docx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FixedAnswer engine;
        engine.result.intent = QStringLiteral("certificate");
        engine.result.title = QStringLiteral("证明生成：居住证明");
        engine.result.certificate = assistant::CertificateOutcome{
            QStringLiteral("张三"), QStringLiteral("居住证明"), path, QStringLiteral("已为张三生成居住证明"),
            false};
        ChatDialog dialog(nullptr, engine.function());
        QWidget* made = answer_to(dialog, QStringLiteral("给张三开居住证明"));
        QVERIFY(shows(made, QStringLiteral("✅ 证明已生成")));
        QVERIFY(shows(made, QStringLiteral("保存路径：") + path));
        // The same result comes back for the second question. Once the file is deleted, that
        // answer is shown as the failure card with the engine's message, and no ✅ appears.
        QFile::remove(path);
        QWidget* gone = answer_to(dialog, QStringLiteral("给张三开居住证明"));
        QVERIFY(shows(gone, QStringLiteral("❌ 证明生成失败")));
        QVERIFY(shows(gone, QStringLiteral("已为张三生成居住证明")));
        QVERIFY(!shows(gone, QStringLiteral("✅")));
    }

    // Family members without an ID are looked up by name when their detail button is clicked. 李梅
    // is resident 2 in the village, while 赵六 is not in it.
    void family_members_without_an_id_are_found_by_name() {
        FixedAnswer engine;
        engine.result.intent = QStringLiteral("person");
        engine.result.person = assistant::PersonInfo{};
        engine.result.person->name = QStringLiteral("张三");
        assistant::PersonInfo known;
        known.name = QStringLiteral("李梅");
        assistant::PersonInfo stranger;
        stranger.name = QStringLiteral("赵六");
        engine.result.family_members = {known, stranger};
        ChatDialog dialog(nullptr, engine.function());
        QWidget* row = answer_to(dialog, QStringLiteral("张三"));
        QList<QPushButton*> details;
        for (QPushButton* b : row->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("👁 查看详情")) details << b;
        QCOMPARE(details.size(), 2);

        ScriptedPrompts script;
        QSignalSpy opened(&dialog, &ChatDialog::open_resident_detail);
        details.at(1)->click();
        // A name not found only gives a warning and emits no signal.
        QCOMPARE(script.messages(), QStringList{QStringLiteral("warning|提示|未找到居民：赵六")});
        QCOMPARE(opened.size(), 0);
        details.at(0)->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toLongLong(), 2);
    }

    // A household answer masks the head's phone. The jump button emits the page name with the
    // house number and hides the window, with no delay and no polling needed.
    void jumps_ask_the_window_and_close() {
        FixedAnswer engine;
        engine.result.intent = QStringLiteral("household");
        engine.result.household = assistant::HouseholdInfo{QStringLiteral("张三"), ZHANG_PHONE,
                                                           QStringLiteral("5号"), QStringLiteral("3")};
        ChatDialog dialog(nullptr, engine.function());
        dialog.show();
        QWidget* row = answer_to(dialog, QStringLiteral("5号这一户"));
        QVERIFY(shows(row, QStringLiteral("户主电话：138****8000")));
        QCOMPARE(dialog.last_house_no(), QStringLiteral("5号"));
        QSignalSpy jumped(&dialog, &ChatDialog::jump_to_page);
        button(row, QStringLiteral("🔗 查看居户档案详情"))->click();
        QCOMPARE(jumped.size(), 1);
        QCOMPARE(jumped.first(), (QVariantList{QStringLiteral("居户档案"), QStringLiteral("5号")}));
        QVERIFY(!dialog.isVisible());
    }

    void a_failed_question_becomes_the_error_row() {
        // The exception thrown by the ask function becomes one error_occurred signal and an error
        // row that quotes its message.
        ChatDialog dialog(nullptr, [](const QString&) -> QueryResult {
            throw std::runtime_error("数据库已锁定");
        });
        QSignalSpy errors(&dialog, &ChatDialog::error_occurred);
        QWidget* row = answer_to(dialog, QStringLiteral("张三"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(shows(row, QStringLiteral("抱歉，生成回答时出错：数据库已锁定")));
        QTRY_COMPARE(load_chat_history(chat_history_path()).size(), 2);
        const QList<ChatMessage> saved = load_chat_history(chat_history_path());
        // The stored error reply carries a hint text and has no query attached.
        QVERIFY(saved.at(1).content.contains(QStringLiteral("请检查模型是否已加载")));
        QVERIFY(!saved.at(1).query);
    }

    void questions_run_off_the_window_thread_and_may_outlive_it() {
        auto started = std::make_shared<std::atomic<int>>(0);
        auto finished = std::make_shared<std::atomic<int>>(0);
        auto window_thread = QThread::currentThread();
        auto on_window = std::make_shared<std::atomic<bool>>(false);
        // The lambda holds copies of the shared pointers, so its counters stay valid while it runs
        // on other threads. on_window records any call made on the window's thread.
        auto slow = [=](const QString&) {
            if (QThread::currentThread() == window_thread) *on_window = true;
            ++*started;
            QThread::msleep(400);
            ++*finished;
            QueryResult result;
            result.intent = QStringLiteral("chat");
            result.chat_reply = QStringLiteral("迟到的回答");
            return result;
        };
        auto* dialog = new ChatDialog(nullptr, slow);
        dialog->input->setPlainText(QStringLiteral("第一个"));
        dialog->send_message();
        dialog->input->setPlainText(QStringLiteral("第二个"));
        dialog->send_message();
        // Both run at once and the window keeps working meanwhile.
        QTRY_COMPARE(started->load(), 2);
        // Both questions are started at once while the window stays responsive, and a thinking row
        // is on display.
        QCOMPARE(dialog->pending(), 2);
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("thinkingRow")));
        // The dialog is deleted while both questions are still sleeping.
        delete dialog;
        QTRY_COMPARE_WITH_TIMEOUT(finished->load(), 2, 5000);
        QTest::qWait(100);  // the answers arrive for a window that is gone
        QVERIFY(!on_window->load());
        // Nothing reaches the history once the window is gone.
        QCOMPARE(load_chat_history(chat_history_path()).size(), 0);
    }

    void uploads_of_office_files_are_offered_the_later_tools() {
        FixedAnswer engine;
        ChatDialog dialog(nullptr, engine.function());
        // The extension is in capitals and still counts as a spreadsheet. The file is created
        // empty.
        const QString sheet = m_env->root() + QStringLiteral("/名单.XLSX");
        QFile(sheet).open(QIODevice::WriteOnly);
        ScriptedPrompts script;
        script.file_answers << sheet;
        script.text_answers << QString(QStringLiteral("📥 智能导入到系统"));
        dialog.upload_button->click();
        // The file dialog comes first, then the choice of what to do with the upload. The chosen
        // option is taken from text_answers.
        QCOMPARE(script.shown.at(0).kind, QStringLiteral("file"));
        QCOMPARE(script.shown.at(1).title, QStringLiteral("文件处理方式"));
        QCOMPARE(script.shown.at(1).text, QStringLiteral("已上传文件：名单.XLSX\n\n请选择处理方式："));
        // An empty file is no workbook: the reader's message, nothing opens.
        QTRY_COMPARE(script.last().title, QStringLiteral("解析失败"));
        QCOMPARE(script.last().kind, QStringLiteral("warning"));
    }

    void smart_import_opens_its_dialog_after_the_system_row() {
        FixedAnswer engine;
        ChatDialog dialog(nullptr, engine.function());
        const QString sheet = m_env->root() + QStringLiteral("/党员.csv");
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One header line and one data line give the "3列，1行" in the upload row.
        file.write("姓名,身份证号,入党时间\r\n张三,11010519491231002X,1975-07-01\r\n");
        file.close();
        ScriptedPrompts script;
        script.file_answers << sheet;
        script.text_answers << QString(QStringLiteral("📥 智能导入到系统"));
        QString detection;
        // The import dialog is modal, so the click does not return while it is open. A 20 ms timer
        // finds the dialog named "smartImportDialog", reads its detection label and rejects it,
        // and only then does the click come back.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("smartImportDialog")) return;
            detection = modal->findChild<QLabel*>(QStringLiteral("detectionLabel"))->text();
            qobject_cast<QDialog*>(modal)->reject();
        });
        closer.start(20);
        dialog.upload_button->click();
        QTRY_VERIFY(!detection.isEmpty());
        QVERIFY(detection.startsWith(QStringLiteral("✅ AI识别：党员管理")));
        QVERIFY(shows(dialog.message_rows().last(),
                      QStringLiteral("📊 已上传表格：党员.csv（3列，1行）")));
    }

    void other_uploads_are_offered_to_the_knowledge_base() {
        FixedAnswer engine;
        ChatDialog dialog(nullptr, engine.function());
        // The file holds 22 characters, punctuation included, and the upload row reports "22字".
        const QString notice = m_env->root() + QStringLiteral("/低保政策.txt");
        QFile file(notice);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("低保申请条件：家庭人均收入低于当地低保标准。");
        file.close();
        const QString unreadable = m_env->root() + QStringLiteral("/扫描件.png");
        QFile(unreadable).open(QIODevice::WriteOnly);

        ScriptedPrompts script;
        script.file_answers << notice << unreadable;
        // Yes answers the question of whether to add the file to the knowledge base.
        script.answers << QMessageBox::Yes;
        dialog.upload_button->click();
        QTRY_VERIFY(dialog.findChild<QWidget*>(QStringLiteral("systemRow")));
        QTRY_COMPARE(dialog.pending(), 0);
        // The system confirmation becomes the last row, with the upload row just before it.
        QTRY_COMPARE(dialog.message_rows().last()->objectName(), QStringLiteral("systemRow"));
        QVERIFY(shows(dialog.message_rows().last(), QStringLiteral("✅ 已将「低保政策.txt」加入知识库")));
        QVERIFY(shows(dialog.message_rows().at(dialog.message_rows().size() - 2),
                      QStringLiteral("📎 已上传文件：低保政策.txt（22字）")));
        // Index 0 is the file dialog, so index 1 is the question.
        const ScriptedPrompts::Shown asked = script.shown.at(1);
        QCOMPARE(asked.kind, QStringLiteral("question"));
        QCOMPARE(asked.text,
                 QStringLiteral("是否将「低保政策.txt」加入知识库？\n加入后可在后续对话中持续引用。"));
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM knowledge_docs WHERE doc_name = ?"),
                        {QStringLiteral("低保政策.txt")}),
                 QStringLiteral("1"));

        // The next queued file is the empty PNG, which gives no text, so the upload ends in a
        // warning.
        dialog.upload_button->click();
        QTRY_COMPARE(script.last().title, QStringLiteral("上传失败"));
        QCOMPARE(script.last().kind, QStringLiteral("warning"));
    }
};

QTEST_MAIN(TestChatDialog)
#include "tst_chat_dialog.moc"
