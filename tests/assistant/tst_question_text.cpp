// Reading a question without the database: intent scores and their tie order, the name, the
// building address, the small-talk replies and the register labels.
#include "assistant/label_table_map.h"
#include "assistant/question_text.h"
#include "core/module_registry.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace assistant;

namespace {
// Stands in for the database during scoring. The first callback answers whether a certificate
// template matches, fixed per row; the second counts register labels in the text through the
// shared label map.
IntentProbes probes(bool certificate_found = false) {
    return {[=](const QString&) { return certificate_found; },
            [](const QString& text) {
                return int(LabelTableMap::shared().extract_labels(text).size());
            }};
}

// Lists the scores in the same order as the column comment in worked_example_scores_data.
QList<int> as_list(const IntentScores& s) {
    return {s.chat,   s.certificate, s.cross_query, s.household, s.stats,
            s.idcard, s.tag,         s.person,      s.knowledge};
}

LabelTable columns_of_module(const char* name) {
    const ModuleEntry* entry = find_module(QString::fromUtf8(name));
    // An unknown module gives a default LabelTable, so both columns come back empty.
    return entry ? LabelTableMap::columns_of(*entry) : LabelTable{};
}
}  // namespace

class TstQuestionText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void intent() {
        QFETCH(QString, question);
        QFETCH(bool, certificate_found);
        QFETCH(QString, expected);
        QCOMPARE(pick_intent(score_intents(question, probes(certificate_found))), expected);
    }
    void intent_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("certificate_found");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* tag, const char* question, const char* expected,
                            bool certificate = false) {
            QTest::newRow(tag) << QString::fromUtf8(question) << certificate
                               << QString::fromUtf8(expected);
        };
        row("two labels", "党员里的残疾人", "cross_query");
        row("one label still a cross query", "党员里的张三", "cross_query");
        row("bare name", "张三", "person");
        row("count", "有多少低保户", "stats");
        // A greeting zeroes every other score (see the chat row of the worked scores), so the
        // lookup of 张三 is dropped.
        row("greeting silences the rest", "你好，查一下张三", "chat");
        // 88 counts as a goodbye even inside 查88号, which otherwise reads like a house number.
        row("88 is goodbye", "查88号", "chat");
        // hi occurs inside "this" but not as a word of its own, so it adds nothing and the count
        // wording wins.
        row("hi inside a word does not silence", "this 有多少党员", "stats");
        row("afternoon greeting", "下午好", "chat");
        row("id card", "张三的身份证", "idcard");
        row("tag", "张三是不是党员", "tag");
        row("building", "3号楼2单元101室", "household");
        // Without the building word 楼, 3号 is not a building address, and the question falls to
        // person.
        row("number without building word", "查3号", "person");
        row("policy", "低保申请需要什么条件", "knowledge");
        row("certificate words only", "给张三开个居住证明", "certificate");
        // No certificate wording beyond 证明 is present. Only the template probe returning true
        // makes certificate win.
        row("certificate template found", "张三居住证明", "certificate", true);
        // 统计 and 身份证 give stats and idcard equal scores; the tie goes to stats. In the next row a
        // household and stats tie goes to household.
        row("tie stats before idcard", "统计身份证", "stats");
        row("tie household before stats", "查户多少", "household");
        // Unlike the engine, scoring has no blank check, so all scores are zero and the default is
        // person.
        row("empty", "   ", "person");
        // Latin letters are folded before matching, so HELLO is read as hello.
        row("latin upper case folded", "HELLO", "chat");
    }

    // The worked examples with every score, so a wrong weight or cut-off shows.
    void worked_example_scores() {
        QFETCH(QString, question);
        QFETCH(QList<int>, expected);
        QCOMPARE(as_list(score_intents(question, probes())), expected);
    }
    void worked_example_scores_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QList<int>>("expected");
        // chat, certificate, cross_query, household, stats, idcard, tag, person, knowledge
        QTest::newRow("cross") << QStringLiteral("党员里的残疾人")
                               << QList<int>{0, 0, 14, 0, 0, 0, 0, 0, 1};
        QTest::newRow("name") << QStringLiteral("张三") << QList<int>{0, 0, 0, 0, 0, 0, 0, 8, 0};
        QTest::newRow("stats") << QStringLiteral("有多少低保户")
                               << QList<int>{0, 0, 0, 0, 12, 0, 0, 0, 2};
        QTest::newRow("chat") << QStringLiteral("你好，查一下张三")
                              << QList<int>{5, 0, 0, 0, 0, 0, 0, 0, 0};
        // 查看 alone would raise person, but the certificate words push person back to 0 while
        // certificate reaches 14.
        QTest::newRow("certificate lowers person")
            << QStringLiteral("查看开证明") << QList<int>{0, 14, 0, 0, 0, 0, 0, 0, 0};
    }

    void name_extraction() {
        QFETCH(QString, question);
        QFETCH(QString, expected);
        QCOMPARE(extract_name(question), expected);
    }
    void name_extraction_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        QTest::newRow("filler") << QStringLiteral("查一下张三") << QStringLiteral("张三");
        QTest::newRow("family") << QStringLiteral("王小明的家庭成员") << QStringLiteral("王小明");
        // The filler words are removed one after the other, so one removal can leave a character
        // that no later step takes out; the result 解张三 is the expected name.
        QTest::newRow("removed one after the other")
            << QStringLiteral("了解一下张三") << QStringLiteral("解张三");
        // One character is too short to be a name, and six (the "too long" row) are too many; both
        // give an empty name.
        QTest::newRow("single character") << QStringLiteral("张") << QString();
        // The ASCII question mark stays and the full-width ？ is stripped. Curly quotes stay while
        // ASCII double quotes are removed.
        QTest::newRow("ascii question mark kept") << QStringLiteral("张三?") << QStringLiteral("张三?");
        QTest::newRow("punctuation") << QStringLiteral("“张三”？") << QStringLiteral("“张三”");
        QTest::newRow("ascii quotes") << QStringLiteral("\"张三\"") << QStringLiteral("张三");
        QTest::newRow("too long") << QStringLiteral("欧阳诸葛明远") << QString();
        // Case is kept in the name even though intent scoring folds Latin letters.
        QTest::newRow("not lower-cased") << QStringLiteral("查询Tom") << QStringLiteral("Tom");
        // Wildcards pass through unchanged; the engine tests show they are then matched literally.
        QTest::newRow("wildcards stay") << QStringLiteral("查询%_") << QStringLiteral("%_");
    }

    void building_address() {
        QFETCH(QString, question);
        QFETCH(QString, expected);
        QCOMPARE(find_building_address(question), expected);
    }
    void building_address_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        // The address starts at the run of characters before 号楼 and ends after the door number, so
        // 查 and trailing words fall away.
        QTest::newRow("bare") << QStringLiteral("3号楼2单元5号") << QStringLiteral("3号楼2单元5号");
        QTest::newRow("community and tail")
            << QStringLiteral("幸福小区3号楼2单元5号，这一户") << QStringLiteral("幸福小区3号楼2单元5号");
        QTest::newRow("starts at the run") << QStringLiteral("查 3号楼2单元5号这一户")
                                           << QStringLiteral("3号楼2单元5号");
        // Matching runs on to the last door number, so the 和 between two addresses stays inside
        // the result.
        QTest::newRow("greedy to the last unit")
            << QStringLiteral("1号楼1单元1号和2号楼2单元2号") << QStringLiteral("1号楼1单元1号和2号楼2单元2号");
        // A building and unit with no door number is not an address.
        QTest::newRow("no door number") << QStringLiteral("3号楼2单元") << QString();
        QTest::newRow("nothing before building") << QStringLiteral("号楼2单元5号") << QString();
        // A Latin letter ends the run, so neither A3 nor B5 counts as a number before 号楼 or after
        // 单元.
        QTest::newRow("latin breaks the run") << QStringLiteral("A3号楼2单元B5号") << QString();
    }

    // 100000 characters of building words with no digits. Address search, name extraction and
    // scoring together must finish within 5 seconds, which a pattern that backtracks over the
    // whole text could not.
    void long_question_is_read_in_linear_time() {
        const QString text = QStringLiteral("号楼单元").repeated(25000);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(find_building_address(text), QString());
        QCOMPARE(extract_name(text), QString());
        score_intents(text, probes());
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    // The hour is passed in, so replies that depend on the time of day can be checked at fixed
    // hours.
    void small_talk() {
        QFETCH(QString, question);
        QFETCH(int, hour);
        QFETCH(QString, starts_with);
        const QString reply = chat_reply(question, hour);
        QVERIFY2(reply.startsWith(starts_with), qPrintable(reply));
    }
    void small_talk_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("starts_with");
        QTest::newRow("morning") << QStringLiteral("早安") << 9
                                 << QStringLiteral("早上好呀！\u2600\uFE0F 现在是9点，新的一天开始了~");
        QTest::newRow("noon") << QStringLiteral("午安") << 12
                              << QStringLiteral("中午好！\U0001F324\uFE0F 忙碌了一上午");
        QTest::newRow("good night") << QStringLiteral("晚安") << 22
                                    << QStringLiteral("晚安！🌙 好好休息");
        QTest::newRow("evening") << QStringLiteral("晚上好") << 20
                                 << QStringLiteral("晚上好！🌙 辛苦了一天");
        // A plain greeting at 13 uses the noon wording, and at 3 the evening wording; the hour,
        // not the words, picks it.
        QTest::newRow("hello at one") << QStringLiteral("你好") << 13
                                      << QStringLiteral("中午好！我是知禾，你的禾邻通AI智能体 😊\n\n我可以帮你：");
        QTest::newRow("hello at night") << QStringLiteral("hello") << 3
                                        << QStringLiteral("晚上好！我是知禾");
        QTest::newRow("thanks") << QStringLiteral("谢谢") << 10 << QStringLiteral("不客气！");
        QTest::newRow("88") << QStringLiteral("查88号") << 10 << QStringLiteral("再见！👋");
        QTest::newRow("praise") << QStringLiteral("真厉害") << 10 << QStringLiteral("谢谢你的夸奖！🥰");
        QTest::newRow("who") << QStringLiteral("你是谁") << 10
                             << QStringLiteral("我是知禾，你的禾邻通AI智能体 🤖\n\n我完全离线运行");
        // 下午好 scores as chat (see the intent rows), but no reply matches it, so the generic
        // fallback answers.
        QTest::newRow("afternoon has no rule") << QStringLiteral("下午好") << 15
                                               << QStringLiteral("我在听呢~ 😊");
    }

    // The emoji are compared as whole code-point sequences, including zero-width joiners and
    // variation selectors. A dropped joiner or selector breaks the comparison, as does a shifted
    // line.
    void introductions_carry_the_joined_emoji() {
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 查看家庭成员和户信息");
        const QString labels = QStringLiteral("\U0001F3F7\uFE0F 多标签交叉查询");
        const QStringList intro = chat_reply(QStringLiteral("您好"), 8).split(QLatin1Char('\n'));
        QCOMPARE(intro.size(), 11);
        QCOMPARE(intro.at(4), family);
        QVERIFY(intro.at(5).startsWith(labels));
        QCOMPARE(intro.last(), QStringLiteral("有什么可以帮你的？"));
        const QStringList self = chat_reply(QStringLiteral("介绍一下"), 8).split(QLatin1Char('\n'));
        QCOMPARE(self.size(), 12);
        QVERIFY(self.at(5).startsWith(labels));
    }

    // Checks which column each module offers as ID number and as name for tag and cross-query
    // matching.
    void register_columns() {
        QFETCH(QString, module);
        QFETCH(QString, id_column);
        QFETCH(QString, name_column);
        const LabelTable columns = columns_of_module(module.toUtf8().constData());
        QCOMPARE(columns.id_column, id_column);
        QCOMPARE(columns.name_column, name_column);
    }
    void register_columns_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("id_column");
        QTest::addColumn<QString>("name_column");
        // yulu_plan has several candidate columns and the last one of each kind is taken: s_idcard
        // and student, the columns the batch tag test fills.
        QTest::newRow("雨露计划: last wins") << QStringLiteral("雨露计划") << QStringLiteral("s_idcard")
                                             << QStringLiteral("student");
        QTest::newRow("居户档案") << QStringLiteral("居户档案") << QString() << QStringLiteral("head_name");
        QTest::newRow("家庭关系") << QStringLiteral("家庭关系") << QString()
                                  << QStringLiteral("household_name_2");
        // The linked head ("关联户主") names somebody else: the children's own names count.
        QTest::newRow("迁出子女") << QStringLiteral("迁出子女") << QString() << QStringLiteral("name");
        QTest::newRow("学生管理") << QStringLiteral("学生管理") << QStringLiteral("id_card")
                                  << QStringLiteral("name");
        QTest::newRow("脱贫户 relation excepted") << QStringLiteral("脱贫户") << QStringLiteral("idcard")
                                                 << QStringLiteral("name");
        // A module with neither column gives two empty strings.
        QTest::newRow("值班安排 neither") << QStringLiteral("值班安排") << QString() << QString();
    }

    void labels() {
        QFETCH(QString, question);
        QFETCH(QStringList, expected);
        QCOMPARE(LabelTableMap::shared().extract_labels(question), expected);
    }
    void labels_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("expected");
        // Labels come back in the order they appear in the question, not in key-length order.
        QTest::newRow("order of the question") << QStringLiteral("党员里的残疾人")
                                               << QStringList{"党员管理", "残疾人"};
        // The shorter key found inside 村民代表 adds 居民信息 after the longer match.
        QTest::newRow("key inside a longer key") << QStringLiteral("村民代表")
                                                 << QStringList{"村民代表", "居民信息"};
        // Aliases are returned as the standard label: 当兵 as 现役军人 and 低保 as 低保户.
        QTest::newRow("aliases") << QStringLiteral("当兵的低保")
                                 << QStringList{"现役军人", "低保户"};
        QTest::newRow("none") << QStringLiteral("张三") << QStringList();
    }

    // An alias finds the same table as its standard name, and 妇女 resolves to the resident table.
    // standard_label leaves standard names unchanged, and an unknown key finds nothing.
    void aliases_share_their_module() {
        const LabelTableMap& map = LabelTableMap::shared();
        QVERIFY(map.find(QStringLiteral("党")));
        QCOMPARE(map.find(QStringLiteral("党"))->table, QStringLiteral("party_member"));
        QCOMPARE(map.find(QStringLiteral("妇女"))->table, QStringLiteral("resident"));
        QCOMPARE(LabelTableMap::standard_label(QStringLiteral("退伍")), QStringLiteral("退役军人"));
        QCOMPARE(LabelTableMap::standard_label(QStringLiteral("残疾人")), QStringLiteral("残疾人"));
        QVERIFY(!map.find(QStringLiteral("不存在")));
        const QStringList keys = map.keys_longest_first();
        // Keys must never grow in length along the list, so a longer key is tried before any key
        // it contains.
        for (int i = 1; i < keys.size(); ++i) QVERIFY(keys[i - 1].size() >= keys[i].size());
    }
};

QTEST_GUILESS_MAIN(TstQuestionText)
#include "tst_question_text.moc"
