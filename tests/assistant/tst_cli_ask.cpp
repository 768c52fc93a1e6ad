// helintong-cli ask: every question gives exit status 0 and one JSON object with the fixed keys;
// failures are inside its message.
#include "support/cli_run.h"
#include "support/test_env.h"

#include <QtTest>

using Json = nlohmann::ordered_json;

namespace {
// Makes a std::string from the UTF-8 literal so QCOMPARE compares values with json's
// get<std::string>() rather than pointers.
std::string text(const char* utf8) { return std::string(utf8); }
}  // namespace

class TstCliAsk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test that uses m_env. It initialises the database, then adds two
    // residents who share 3号, with 张三 also a party member and disabled; the person, stats and
    // cross rows rely on this.
    void initTestCase() {
        QCOMPARE(run_cli({"--data-dir", m_env.data_dir(), "init"}).code, 0);
        exec_sql(m_env.db_path(),
                 QStringLiteral("INSERT INTO resident (name, idcard, gender, house_no) VALUES "
                                "('张三', '110', '男', '3号'), ('李四', '220', '女', '3号');"
                                "INSERT INTO party_member (name, idcard) VALUES ('张三', '110');"
                                "INSERT INTO disabled (name, idcard) VALUES ('张三', '110');"));
    }

    // For each question the exit code is 0 and the JSON's intent matches. The nine common keys are
    // always present, and of the six optional keys only the one named by present appears. A person
    // answer also carries moved_out_children and family_relations; "person" itself is among the
    // common keys.
    void answers() {
        QFETCH(QString, question);
        QFETCH(QString, intent);
        QFETCH(QString, present);  // a key only this kind of answer has, or empty
        QFETCH(QString, message_start);
        const CliRun run = run_cli({"--data-dir", m_env.data_dir(), "ask", question});
        QCOMPARE(run.code, 0);
        const Json json = run.json();
        QVERIFY2(json.is_object(), run.out.constData());
        QCOMPARE(QString::fromStdString(json["intent"].get<std::string>()), intent);
        for (const char* key : {"title", "person", "household", "family_members", "tags", "stats",
                                "idcard", "multiple_results", "message"})
            QVERIFY2(json.contains(key), key);
        for (const char* key : {"chat_reply", "certificate", "cross_query", "knowledge",
                                "moved_out_children", "family_relations"})
            QCOMPARE(json.contains(key), present == QLatin1String(key) ||
                                             (present == QLatin1String("person") &&
                                              (QByteArray(key) == "moved_out_children" ||
                                               QByteArray(key) == "family_relations")));
        // The message is only checked by its prefix, and an empty message_start passes for any
        // message.
        QVERIFY2(QString::fromStdString(json["message"].get<std::string>()).startsWith(message_start),
                 json["message"].get<std::string>().c_str());
    }
    void answers_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("message_start");
        QTest::newRow("chat") << QStringLiteral("你好") << QStringLiteral("chat")
                              << QStringLiteral("chat_reply") << QString();
        // An empty question still exits 0, with intent "unknown" and a prompt in the message.
        QTest::newRow("empty") << QString() << QStringLiteral("unknown") << QString()
                               << QStringLiteral("请输入查询内容");
        QTest::newRow("person") << QStringLiteral("查一下张三") << QStringLiteral("person")
                                << QStringLiteral("person") << QString();
        QTest::newRow("stats") << QStringLiteral("有多少党员") << QStringLiteral("stats") << QString()
                               << QString();
        // 张三 is the only resident inserted as both party member and disabled, so the message
        // starts with a count of 1.
        QTest::newRow("cross") << QStringLiteral("党员里的残疾人") << QStringLiteral("cross_query")
                               << QStringLiteral("cross_query") << QStringLiteral("找到1个同时是");
        QTest::newRow("certificate") << QStringLiteral("给张三开个居住证明")
                                     << QStringLiteral("certificate") << QStringLiteral("certificate")
                                     << QStringLiteral("已识别为开具证明请求");
        // % and _ are searched as literal characters, so no resident matches and the message
        // quotes them back.
        QTest::newRow("wildcards") << QStringLiteral("查询%_") << QStringLiteral("person") << QString()
                                   << QStringLiteral("未查询到名为\"%_\"的居民信息");
    }

    // 张三 is the first resident inserted and is expected to have id 1. The two residents both have
    // 3号 and two family_members entries are expected. The party member tag comes first with colour
    // #dc2626, and household and stats are null for a person answer.
    void person_answer_in_json() {
        const CliRun run = run_cli({"--data-dir", m_env.data_dir(), "ask", "张三"});
        const Json json = run.json();
        QCOMPARE(json["person"]["name"].get<std::string>(), text("张三"));
        QCOMPARE(json["person"]["id"].get<int>(), 1);
        QCOMPARE(json["family_members"].size(), size_t(2));
        QCOMPARE(json["tags"][0]["name"].get<std::string>(), text("党员"));
        QCOMPARE(json["tags"][0]["color"].get<std::string>(), text("#dc2626"));
        QCOMPARE(json["idcard"]["has_photo"].get<bool>(), false);
        QVERIFY(json["household"].is_null());
        QVERIFY(json["stats"].is_null());
    }

    // The failure happens in its own data dir. After init, the database file is overwritten with
    // 4096 'x' bytes, yet ask still exits 0 and reports the error inside the message.
    void failure_is_in_the_message() {
        TestDataDir broken;
        const QString folder = broken.data_dir();
        QCOMPARE(run_cli({"--data-dir", folder, "init"}).code, 0);
        // A damaged file: nothing can be read from it.
        QFile file(broken.db_path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        const CliRun run = run_cli({"--data-dir", folder, "ask", "张三"});
        QCOMPARE(run.code, 0);
        QVERIFY2(QString::fromStdString(run.json()["message"].get<std::string>())
                     .startsWith(QStringLiteral("查询出错：")),
                 run.out.constData());
    }

    void usage() {
        // ask with no question argument at all is a usage error with exit code 2, unlike an empty
        // question, which gives 0.
        QCOMPARE(run_cli({"--data-dir", m_env.data_dir(), "ask"}).code, 2);
    }

private:
    // The shared data dir that initTestCase fills; failure_is_in_the_message uses its own.
    TestDataDir m_env;
};

QTEST_GUILESS_MAIN(TstCliAsk)
#include "tst_cli_ask.moc"
