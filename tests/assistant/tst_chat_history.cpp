// The chat's history file and its log rows in chat_history.
#include "assistant/chat_history.h"
#include "core/schema.h"
#include "support/test_env.h"

#include <QFile>
#include <QtTest>

// Registers ChatMessage with Qt's metatype system so QList<ChatMessage> can serve as a QTest data
// column in exchange_rows_data and be read back with QFETCH.
Q_DECLARE_METATYPE(ChatMessage)

namespace {
// A question: role "user" and no question member; the helpers below differ only in role and in
// whether that third member is set.
ChatMessage user(const QString& text) {
    return {QStringLiteral("user"), text, std::nullopt};
}
// Only an answer built here carries the question it replies to, so it is the only message that
// writes a "query" key.
ChatMessage answer(const QString& text, const QString& question) {
    return {QStringLiteral("ai"), text, question};
}
// An "ai" message with no question; exchange_row_holds_the_last_texts_cut_by_characters shows that
// it still counts as a reply when a row is logged.
ChatMessage error_reply(const QString& text) {
    return {QStringLiteral("ai"), text, std::nullopt};
}

// Reads the file raw and returns empty bytes when it cannot be opened, so the byte checks compare
// exact file content.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the logged rows through the stored helper, taking its single value as an integer.
int logged_rows() {
    return stored(QStringLiteral("SELECT COUNT(*) FROM chat_history")).toInt();
}
}  // namespace

class TestChatHistory : public QObject {
    Q_OBJECT

private slots:
    // Saves a question, an answer and an error reply whose texts hold quotes, markup, an emoji and
    // a newline. It checks where the file lands and how its bytes look, then loads it back and
    // expects the very same list.
    void file_round_trip_keeps_text_and_the_question_only_on_answers() {
        TestDataDir env;
        const QList<ChatMessage> messages = {user(QStringLiteral("张三 \"引号\" <b>")),
                                             answer(QStringLiteral("张三的信息"), QStringLiteral("张三")),
                                             error_reply(QStringLiteral("⚠\ufe0f 出错\n第二行"))};
        QVERIFY(save_chat_history(chat_history_path(), messages));
        QCOMPARE(chat_history_path(), env.data_dir() + QStringLiteral("/zhihe_history.json"));

        const QByteArray text = file_bytes(chat_history_path());
        // Non-ASCII as it is, two-space indent, "query" only where an answer has one.
        QVERIFY2(text.startsWith("[\n  {\n    \"role\": \"user\",\n    \"content\": \"张三"),
                 text.constData());
        // The user message and the error reply both hold nullopt, so exactly one "query" key is
        // written.
        QCOMPARE(text.count("\"query\""), 1);
        QVERIFY(!text.contains("\\u"));

        QCOMPARE(load_chat_history(chat_history_path()), messages);
    }

    void empty_history_is_an_empty_list() {
        TestDataDir env;
        // An empty list still writes a file of exactly the two bytes "[]", with no indent or
        // newline, and it loads back as empty.
        QVERIFY(save_chat_history(chat_history_path(), {}));
        QCOMPARE(file_bytes(chat_history_path()), QByteArray("[]"));
        QVERIFY(load_chat_history(chat_history_path()).isEmpty());
    }

    // Rows give raw file content and how many messages survive loading. In "odd entries skipped",
    // 1 is not an object, the first object lacks content and the next has a numeric content, so
    // each is dropped. The last has string content and a numeric query, and it is kept with the
    // query dropped, so it equals user("好").
    void unreadable_files_give_an_empty_history_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kept");
        QTest::newRow("not JSON") << QByteArray("[{\"role\": ") << 0;
        QTest::newRow("an object") << QByteArray("{\"role\": \"user\"}") << 0;
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe[") << 0;
        QTest::newRow("odd entries skipped")
            << QByteArray("[1, {\"role\": \"user\"}, {\"role\": \"ai\", \"content\": 5}, "
                          "{\"role\": \"user\", \"content\": \"好\", \"query\": 3}]")
            << 1;
    }
    void unreadable_files_give_an_empty_history() {
        QFETCH(QByteArray, content);
        QFETCH(int, kept);
        TestDataDir env;
        // Writes the bytes straight to the history path, bypassing save_chat_history, so
        // load_chat_history meets content it could never have written.
        QFile file(chat_history_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QList<ChatMessage> loaded = load_chat_history(chat_history_path());
        QCOMPARE(loaded.size(), kept);
        if (kept) QCOMPARE(loaded.first(), user(QStringLiteral("好")));
        // A path that does not exist also loads as an empty list rather than failing.
        QVERIFY(load_chat_history(env.root() + QStringLiteral("/missing.json")).isEmpty());
    }

    // Rows pair a message list with whether record_chat_exchange writes a row. Among these, only a
    // question followed by an ai reply is logged, and a lone question, two questions or answers
    // alone give false and no row.
    void exchange_rows_data() {
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<bool>("written");
        QTest::newRow("empty") << QList<ChatMessage>{} << false;
        QTest::newRow("one question") << QList<ChatMessage>{user("张三")} << false;
        QTest::newRow("two questions")
            << QList<ChatMessage>{user("张三"), user("李四")} << false;
        QTest::newRow("two answers")
            << QList<ChatMessage>{answer("a", "q"), error_reply("b")} << false;
        QTest::newRow("question and answer")
            << QList<ChatMessage>{user("张三"), answer("张三的信息", "张三")} << true;
    }
    void exchange_rows() {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(bool, written);
        TestDataDir env;
        // init_db creates the schema. Without it the insert fails, as
        // a_missing_table_is_not_an_error_for_the_window shows.
        init_db();
        QCOMPARE(record_chat_exchange(messages), written);
        QCOMPARE(logged_rows(), written ? 1 : 0);
    }

    void exchange_row_holds_the_last_texts_cut_by_characters() {
        TestDataDir env;
        init_db();
        // TestClock fixes the current time so created_at can be compared as an exact "yyyy-MM-dd
        // hh:mm:ss" string.
        TestClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        // 499 ideographs and an emoji: 500 characters, 501 UTF-16 units.
        const QString long_question = QString(499, QChar(0x4E00)) + QStringLiteral("😊") +
                                      QStringLiteral("尾");
        const QString long_answer = QString(1200, QLatin1Char('x'));
        // The list ends with a question that has no reply after it. The row still takes
        // user_message from that last question and ai_message from the last ai message, the
        // 1200-character answer.
        QVERIFY(record_chat_exchange({user("早先的问题"), answer("早先的回答", "q"),
                                      user(long_question), answer(long_answer, long_question),
                                      user("最后的问题")}));
        QCOMPARE(stored("SELECT session_id FROM chat_history"), QStringLiteral("default"));
        QCOMPARE(stored("SELECT user_message FROM chat_history"), QStringLiteral("最后的问题"));
        // The answer is cut to its first 1000 characters.
        QCOMPARE(stored("SELECT ai_message FROM chat_history"), long_answer.left(1000));
        QCOMPARE(stored("SELECT created_at FROM chat_history"),
                 QStringLiteral("2026-03-04 05:06:07"));

        // The question is 501 characters, or 502 UTF-16 units, and is cut to 500 characters. That
        // keeps the 499 ideographs and the whole emoji and drops 尾, so cutting at 500 UTF-16 units
        // would have split the emoji's surrogate pair.
        QVERIFY(record_chat_exchange({user(long_question), error_reply("x")}));
        QCOMPARE(stored("SELECT user_message FROM chat_history ORDER BY id DESC LIMIT 1"),
                 QString(499, QChar(0x4E00)) + QStringLiteral("😊"));
    }

    void a_missing_table_is_not_an_error_for_the_window() {
        TestDataDir env;  // no schema: the insert fails and is only printed
        QVERIFY(!record_chat_exchange({user("张三"), answer("a", "张三")}));
        // Even after the failed insert, store_chat_history leaves both messages in the history
        // file.
        store_chat_history({user("张三"), answer("a", "张三")});
        QCOMPARE(load_chat_history(chat_history_path()).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestChatHistory)
#include "tst_chat_history.moc"
