// The query engine on a small village: what each kind of question answers, the cross query,
// bad input (wildcards and quotes in names, a very long question, a missing database) and
// several questions at once.
#include "assistant/knowledge_base.h"
#include "assistant/local_query_engine.h"
#include "assistant/resident_answers.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QtTest>
#include <nlohmann/json.hpp>
#include <thread>

using namespace assistant;

namespace {
// 张三 (a woman, party member) heads 3号 with 李四 under "三号"; 王五 lives alone; 张三 has a
// moved-out child, a family relation and two photo rows, of which the newer counts.
const char* const VILLAGE =
    "INSERT INTO resident (id, name, idcard, gender, phone, house_no, relation) VALUES "
    "(1, '张三', '110101199001011234', '女', '13800000001', '3号', '户主'),"
    "(2, '李四', '110101199202021234', '男', '13800000002', '三号', '之子'),"
    "(3, '王五', '110101198003031234', '男', '', '5号', '户主');"
    "INSERT INTO household (head_name, house_no, phone, family_count) VALUES "
    "('张三', '3号', '13800000001', '2'), ('赵六', '幸福小区3号楼2单元5号', '', '1');"
    "INSERT INTO party_member (name, idcard) VALUES ('别名', '110101199001011234');"
    "INSERT INTO moved_out_children (name, gender, household_id, relation) VALUES "
    "('张小三', '男', '1', '之子');"
    "INSERT INTO family_relations (household_id_1, household_name_1, household_id_2, "
    "household_name_2, relation_type) VALUES ('3', '王五', '1', '张三', '亲戚');"
    "INSERT INTO id_card_photos (resident_id, front_photo, back_photo) VALUES "
    "(1, 'old_front.jpg', ''), (1, 'new_front.jpg', 'missing_back.jpg');";

// Gives each test its own data folder with the village loaded. Members are built in declaration
// order, so env exists before engine reads env.db_path(); the schema and rows are added in the
// body afterwards. Of the two photo rows, only old_front.jpg and new_front.jpg are created as
// files, so missing_back.jpg stays absent.
struct Village {
    TestDataDir env;
    LocalQueryEngine engine{env.db_path()};
    // An empty extra is the default, and checking its first character skips a second exec_sql when
    // there is nothing to add.
    Village(const char* extra = "") {
        init_db();
        exec_sql(env.db_path(), QString::fromUtf8(VILLAGE));
        if (*extra) exec_sql(env.db_path(), QString::fromUtf8(extra));
        // QFile::open does not create folders, so the id-card folder must exist before the two
        // empty photo files are written.
        QDir().mkpath(engine.id_card_dir());
        for (const char* name : {"old_front.jpg", "new_front.jpg"}) {
            QFile file(QDir(engine.id_card_dir()).filePath(QString::fromUtf8(name)));
            // QVERIFY in a constructor records the failure and returns early, so a test using a
            // half-built village fails instead of going on silently.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
};

// Flattens results to names so that QCOMPARE checks both membership and order in one step.
QStringList names(const QList<PersonInfo>& people) {
    QStringList out;
    for (const PersonInfo& person : people) out << person.name;
    return out;
}

QStringList tag_names(const QList<PersonTag>& tags) {
    QStringList out;
    for (const PersonTag& tag : tags) out << tag.name;
    return out;
}
}  // namespace

class TstQueryEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gets a fresh village with three extra residents: 王_五, 王小五 and 张'三 (the SQL ''
    // inserts one quote). If the underscore in 王_五 were read as a one-character wildcard, the
    // search would also match 王小五. Two matches give the choice-list title instead of "王_五的详细信息",
    // so the row fails if underscores are not literal.
    void answers() {
        QFETCH(QString, question);
        QFETCH(QString, intent);
        QFETCH(QString, title);
        QFETCH(QString, message);
        Village village("INSERT INTO resident (name, gender) VALUES ('王_五', '男'), "
                        "('王小五', '男'), ('张''三', '男');");
        const QueryResult result = village.engine.query(question);
        QCOMPARE(result.intent, intent);
        QCOMPARE(result.title, title);
        QCOMPARE(result.message, message);
    }
    void answers_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* tag, const char* question, const char* intent,
                            const char* title, const char* message) {
            QTest::newRow(tag) << QString::fromUtf8(question) << QString::fromUtf8(intent)
                               << QString::fromUtf8(title) << QString::fromUtf8(message);
        };
        // A question of only spaces is caught before any scoring. It is answered as "unknown",
        // although score_intents alone would pick "person" for it.
        row("empty", "  ", "unknown", "", "请输入查询内容");
        // The filler words are stripped and nothing is left to search for, so the person answer
        // carries only the prompt for a clearer question.
        row("no name", "查一下", "person", "", "未识别到查询人名，请输入更明确的查询内容");
        row("nobody", "查一下钱七", "person", "", "未查询到名为\"钱七\"的居民信息");
        // Each resident's name would contain a pattern built from %% if it were a wildcard, and a
        // detail or choice title would come back; the empty title proves the percent signs are
        // matched literally.
        row("percent is literal", "查询%%", "person", "", "未查询到名为\"%%\"的居民信息");
        row("underscore is literal", "查询__", "person", "", "未查询到名为\"__\"的居民信息");
        row("underscore in a name", "王_五", "person", "王_五的详细信息", "");
        row("quote in a name", "张'三", "person", "张'三的详细信息", "");
        row("one person", "李四", "person", "李四的详细信息", "");
        row("tags", "张三有没有标签", "tag", "张三的身份标签", "");
        // 王五 is a man, is in no register and has no ID number in any register, so the tag answer
        // has a title but the "no tags" message.
        row("no tags", "王五有没有标签", "tag", "王五的身份标签", "王五暂无特殊身份标签");
        row("tag of nobody", "钱七有没有标签", "tag", "", "未查询到名为\"钱七\"的居民");
        // Register names are not filler words: they stay in the name.
        row("register word stays in the name", "张三是不是党员", "tag", "",
            "未查询到名为\"张三党员\"的居民");
        row("id card", "李四的身份证", "idcard", "李四的身份证信息", "");
        row("household by head", "张三这一户", "household", "张三户信息", "");
        // The extracted address 3号楼2单元5号 is only the tail of the stored 幸福小区3号楼2单元5号, yet the 赵六
        // household is found. The leading 查 and the trailing 这一户 play no part.
        row("household by building", "查 3号楼2单元5号这一户", "household", "赵六户信息", "");
        row("no household", "钱七这一户", "household", "", "未查询到该户信息");
        // Only the title is checked here; the counts are checked in stats().
        row("stats", "有多少妇女", "stats", "数据统计", "");
        row("greeting", "谢谢", "chat", "知禾的问候",
            "不客气！能帮到你我很开心~ 😊 还有其他问题吗？随时可以问我哦！");
        // The question reads as a cross query (see the question-text tests), but 张三 names no
        // register. Only one label is found, so the engine answers with the "at least 2 labels"
        // message and no result.
        row("one label", "党员里的张三", "cross_query", "交叉查询：党员管理",
            "交叉查询需要至少2个标签");
        // The certificate intent comes from the wording alone. No template is uploaded in a fresh
        // village, so the fixed upload instructions are returned.
        row("certificate without template", "给钱七开个居住证明", "certificate", "开具证明",
            "已识别为开具证明请求，但未找到对应的证明模板。请先在「应用中心 → "
            "开具证明」中上传证明模板（Word格式，使用{{姓名}}、{{身份证号}}等占位符），"
            "然后再使用此功能。");
    }

    // Checks every part of a full person answer for 张三: resident row, family, household, tags,
    // ID-card photos, moved-out children and family relations.
    void person_with_family_tags_and_photos() {
        Village village;
        const QueryResult result = village.engine.query(QStringLiteral("查一下张三的信息"));
        QVERIFY(result.person);
        QCOMPARE(result.person->id, 1);
        QCOMPARE(result.person->phone, QStringLiteral("13800000001"));
        // 三号 is 3号 once normalised; table order.
        QCOMPARE(names(result.family_members), (QStringList{"张三", "李四"}));
        QVERIFY(result.household);
        // family_count is stored and returned as text, so it is compared with the string "2".
        QCOMPARE(result.household->family_count, QStringLiteral("2"));
        // Listed by ID number under another name; a woman.
        QCOMPARE(tag_names(result.tags), (QStringList{"党员", "妇女"}));
        // Colour and source table belong to the first tag. The colour is the one tag_color gives
        // for 党员 in the query-result tests.
        QCOMPARE(result.tags.first().color, QStringLiteral("#dc2626"));
        QCOMPARE(result.tags.first().table, QStringLiteral("party_member"));
        // The newest photo row, as in the resident detail; a missing file is left out.
        QVERIFY(result.idcard);
        // Both photo files exist, so new_front.jpg is picked only because its row is newer, not
        // because old_front.jpg is missing.
        QVERIFY(result.idcard->front_photo.endsWith(QStringLiteral("/id_cards/new_front.jpg")));
        QCOMPARE(result.idcard->back_photo, QString());
        // has_photo is true with only the front present; the back is empty because its file was
        // never created.
        QVERIFY(result.idcard->has_photo);
        QCOMPARE(result.idcard->idcard, QStringLiteral("110101199001011234"));
        QVERIFY(result.moved_out_children && result.moved_out_children->size() == 1);
        QCOMPARE(result.moved_out_children->first().name, QStringLiteral("张小三"));
        QVERIFY(result.family_relations && result.family_relations->size() == 1);
        QCOMPARE(result.family_relations->first().household_name_1, QStringLiteral("王五"));
        QCOMPARE(result.family_relations->first().relation_type, QStringLiteral("亲戚"));
    }

    // 张三丰 contains 张三, so two residents match and are listed in table order, id 1 first. While the
    // user must choose, no detail part is filled: no person and no moved-out children.
    void several_matches_are_listed_to_choose() {
        Village village("INSERT INTO resident (name, idcard, house_no) VALUES ('张三丰', '9', '7号');");
        const QueryResult result = village.engine.query(QStringLiteral("张三"));
        QCOMPARE(result.title, QStringLiteral("查询到2个名为\"张三\"的居民，请选择"));
        QCOMPARE(result.multiple_results.size(), 2);
        QCOMPARE(result.multiple_results.at(1).name, QStringLiteral("张三丰"));
        QCOMPARE(result.multiple_results.at(1).house_no, QStringLiteral("7号"));
        QVERIFY(!result.person);
        QVERIFY(!result.moved_out_children);
    }

    void household_lists_its_family() {
        // Both residents have exactly the building address as house_no. 赵六 also heads that
        // household in VILLAGE.
        Village village("INSERT INTO resident (name, house_no) VALUES "
                        "('赵六', '幸福小区3号楼2单元5号'), ('赵七', '幸福小区3号楼2单元5号');");
        const QueryResult result =
            village.engine.query(QStringLiteral("幸福小区3号楼2单元5号，这一户"));
        QCOMPARE(result.intent, QStringLiteral("household"));
        QCOMPARE(names(result.family_members), (QStringList{"赵六", "赵七"}));
    }

    // Every row drops the employment table first, so a register whose table is missing is left out
    // instead of failing the whole statistics answer.
    void stats() {
        QFETCH(QString, question);
        QFETCH(QStringList, labels);
        QFETCH(QList<qint64>, counts);
        Village village("DROP TABLE employment;");
        const QueryResult result = village.engine.query(question);
        QVERIFY(result.stats);
        QStringList got_labels;
        QList<qint64> got_counts;
        for (const StatItem& item : *result.stats) {
            got_labels << item.label;
            got_counts << item.count;
        }
        QCOMPARE(got_labels, labels);
        QCOMPARE(got_counts, counts);
    }
    void stats_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<qint64>>("counts");
        // Only 张三 has gender 女, so the woman count is 1.
        QTest::newRow("women") << QStringLiteral("有多少妇女") << QStringList{"妇女"}
                               << QList<qint64>{1};
        // The question names 低保户 before 党员, but the answer follows table order. party_member has
        // one row (the alias row) and low_income has none.
        QTest::newRow("table order") << QStringLiteral("低保户和党员各有多少")
                                     << QStringList{"党员", "低保户"} << QList<qint64>{1, 0};
        // The missing 务工 register drops out of the fallback list.
        QTest::newRow("fallback") << QStringLiteral("统计一下")
                                  << QStringList{"居民", "党员", "低保户", "残疾人", "高龄老人",
                                                 "学生", "退役军人"}
                                  << QList<qint64>{3, 1, 0, 0, 0, 0, 0};
    }

    // Uses its own database instead of the village, so only these registers hold rows. elderly is
    // dropped so that the "missing register" row has one label without a table.
    void cross_query() {
        QFETCH(QString, question);
        QFETCH(QString, message);
        QFETCH(qint64, count);
        QFETCH(QStringList, persons);
        TestDataDir env;
        init_db();
        exec_sql(env.db_path(), QStringLiteral(
            "INSERT INTO resident (name, idcard) VALUES ('甲', 'A'), ('乙', 'B'), ('乙二', 'B'), "
            "('丙', 'C'), ('丁', 'D');"
            "INSERT INTO party_member (name, idcard) VALUES ('甲', 'A'), ('乙', 'B'), ('丙', 'C');"
            "INSERT INTO disabled (name, idcard) VALUES ('乙', 'B'), ('丙', 'C'), ('丁', 'D');"
            "INSERT INTO moved_out_children (name) VALUES ('甲'), ('无此人');"
            "DROP TABLE elderly;"));
        const LocalQueryEngine engine(env.db_path());
        const QueryResult result = engine.query(question);
        QCOMPARE(result.intent, QStringLiteral("cross_query"));
        QVERIFY(result.cross_query);
        QCOMPARE(result.message, message);
        QCOMPARE(result.cross_query->count, count);
        QStringList got;
        for (const CrossPerson& person : result.cross_query->persons) got << person.name;
        QCOMPARE(got, persons);
    }
    void cross_query_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("persons");
        // Two residents share B: both listed, counted once.
        QTest::newRow("by ID numbers") << QStringLiteral("党员里的残疾人")
                                       << QStringLiteral("找到3个同时是党员管理、残疾人的人")
                                       << qint64(2) << QStringList{"乙", "乙二", "丙"};
        // Moved-out children keep names only: through the residents, 无此人 drops out.
        QTest::newRow("names through residents") << QStringLiteral("迁出子女里的党员")
                                                 << QStringLiteral("找到1个同时是迁出子女、党员管理的人")
                                                 << qint64(1) << QStringList{"甲"};
        // The veteran table exists but is empty, so the intersection is empty and count is 0.
        QTest::newRow("nobody in both") << QStringLiteral("党员里的退役军人")
                                        << QStringLiteral("未找到同时是党员管理、退役军人的人")
                                        << qint64(0) << QStringList();
        // Only 党员 still has a table once elderly is dropped, so the engine declines instead of
        // intersecting one set.
        QTest::newRow("missing register") << QStringLiteral("党员里的高龄老人")
                                          << QStringLiteral("只能查询到1个标签的数据，无法交叉查询")
                                          << qint64(0) << QStringList();
    }

    // Many people are matched against each register in one pass; the answer must be the one
    // the per-person query gives: names contained, ASCII letters without case, ID numbers,
    // wildcards taken literally.
    void tags_of_many_equal_tags_of_each() {
        // Covers the per-person matching rules without a village: containment in veteran names,
        // case-insensitive Latin letters, an ID match under an alias, a NULL name with an ID, and
        // a literal %.
        TestDataDir env;
        init_db();
        exec_sql(env.db_path(), QStringLiteral(
            "INSERT INTO veteran (name) VALUES ('张三丰'), ('TOM LEE'), ('5x');"
            "INSERT INTO low_income (name, idcard) VALUES ('别名', 'ID3'), (NULL, 'ID4');"
            "INSERT INTO student (name) VALUES ('甲乙');"
            "INSERT INTO yulu_plan (student, s_idcard) VALUES ('张三', 'ID1');"));
        QList<TagSubject> people;
        // Six unrelated people come first, so the six matched ones sit at indices 6 to 11 and any
        // shift between input and output positions shows.
        for (int i = 0; i < 6; ++i) people << TagSubject{QStringLiteral("无关%1").arg(i), QString(), QString()};
        people << TagSubject{QStringLiteral("张三"), QStringLiteral("ID1"), QStringLiteral("女")}
               << TagSubject{QStringLiteral("tom"), QStringLiteral("ID2"), QStringLiteral("男")}
               << TagSubject{QStringLiteral("王"), QStringLiteral("ID3"), QString()}
               << TagSubject{QStringLiteral("5%"), QString(), QString()}
               << TagSubject{QString(), QStringLiteral("ID4"), QString()}
               << TagSubject{QStringLiteral("乙"), QString(), QString()};
        // open_db is used with no path, so it relies on the database that init_db set up for this
        // data folder.
        auto conn = open_db();
        const QList<QList<PersonTag>> together = tags_of_people(*conn, people);
        QCOMPARE(together.size(), people.size());
        for (int i = 0; i < people.size(); ++i)
            QCOMPARE(tag_names(together[i]), tag_names(tags_of_person(*conn, people[i])));
        // 张三 is contained in the veteran 张三丰 and has gender 女. The yulu_plan row with 张三 and ID1
        // adds no tag in either path.
        QCOMPARE(tag_names(together[6]), (QStringList{"退役军人", "妇女"}));
        // tom matches TOM LEE only because Latin case is ignored.
        QCOMPARE(tag_names(together[7]), QStringList{"退役军人"});
        QCOMPARE(tag_names(together[8]), QStringList{"低保户"});
        // 5% would match the veteran 5x if % were a wildcard, so an empty list proves it is
        // literal.
        QCOMPARE(tag_names(together[9]), QStringList());
        // An empty name still matches through ID4, even though that low_income row has a NULL
        // name.
        QCOMPARE(tag_names(together[10]), QStringList{"低保户"});
        QCOMPARE(tag_names(together[11]), QStringList{"学生"});
    }

    // Chunks grouped by document in order of first appearance, at most 300 characters shown.
    void knowledge_answer_from_documents() {
        Village village;
        // The first chunk is 7 + 500 characters, well over the 300-character limit, so its display
        // must be cut and marked with "...".
        const QString long_part = QStringLiteral("低保申请条件：").append(QString(500, QChar(u'款')));
        const QString folder = QFileInfo(village.env.db_path()).absolutePath();
        const auto write = [&](const QString& name, const QString& text) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        };
        // The blank line splits this document into two chunks: the long condition text and the
        // payment sentence.
        write(QStringLiteral("低保政策.txt"), long_part + QStringLiteral("\n\n低保金按月发放。"));
        write(QStringLiteral("征兵.txt"), QStringLiteral("应征入伍的条件见通知。"));
        const KnowledgeBase& base = village.engine.knowledge_base();
        QVERIFY(base.import_document(folder + QStringLiteral("/低保政策.txt")).ok);
        QVERIFY(base.import_document(folder + QStringLiteral("/征兵.txt")).ok);

        const QueryResult result = village.engine.query(QStringLiteral("低保 条件"));
        QCOMPARE(result.intent, QStringLiteral("knowledge"));
        QCOMPARE(result.title, QStringLiteral("知识库搜索结果"));
        QVERIFY(result.knowledge);
        // Three hits: both chunks of the 低保 document and the single chunk of the 征兵 document,
        // which matches through 条件.
        QCOMPARE(result.knowledge->results.size(), 3);
        // Each document block is a header line, its chunks, and then an empty line. Joining with
        // newlines turns that empty entry into the blank line between blocks and a trailing
        // newline at the end.
        const QStringList expected{
            QStringLiteral("📖 根据知识库中的「低保政策.txt」，为您找到以下信息："),
            long_part.left(300) + QStringLiteral("..."), QStringLiteral("低保金按月发放。"), QString(),
            QStringLiteral("📖 根据知识库中的「征兵.txt」，为您找到以下信息："),
            QStringLiteral("应征入伍的条件见通知。"), QString()};
        QCOMPARE(result.message, expected.join(QLatin1Char('\n')));
        QCOMPARE(result.knowledge->answer, result.message);
    }

    // Neither document is imported here, so every knowledge question searches an empty base.
    void knowledge_question_without_documents() {
        Village village;
        // Nothing found: a name in the question still finds the person.
        const QueryResult person = village.engine.query(QStringLiteral("请问帮我看看张三"));
        QCOMPARE(person.intent, QStringLiteral("knowledge"));
        QVERIFY(person.person);
        QCOMPARE(person.person->name, QStringLiteral("张三"));
        // No name can be taken from this question, so the answer is the fixed "not found" text
        // with suggestions, and no person.
        const QueryResult none = village.engine.query(QStringLiteral("低保申请需要什么条件"));
        QCOMPARE(none.title, QStringLiteral("知识库搜索"));
        QVERIFY(none.message.startsWith(QStringLiteral("抱歉，知识库中没有找到相关内容。\n\n您可以试试：\n")));
        QVERIFY(none.message.endsWith(QStringLiteral("📝 开具证明（说\"给XX开居住证明\"）")));
        QVERIFY(!none.person);
    }

    // The database path points into a folder that does not exist. Errors must come back as answer
    // text with an intent still set, never as a thrown failure.
    void failures_stay_inside_the_answer() {
        const LocalQueryEngine engine(QStringLiteral("/nonexistent/folder/village.db"));
        const QueryResult person = engine.query(QStringLiteral("张三"));
        QCOMPARE(person.intent, QStringLiteral("person"));
        QVERIFY2(person.message.startsWith(QStringLiteral("查询出错：")), qPrintable(person.message));
        // Small talk never touches the database, so it still answers as chat.
        QCOMPARE(engine.query(QStringLiteral("你好")).intent, QStringLiteral("chat"));
        QVERIFY(engine.query(QStringLiteral("党员里的残疾人"))
                    .message.startsWith(QStringLiteral("交叉查询出错：")));
        // Querying must not create the missing database file.
        QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/folder/village.db")));
    }

    // Each question is about 100000 characters long (for example 5 × 20000). All four intents must
    // answer within 10 seconds without reporting a query error.
    void very_long_question() {
        Village village;
        for (const QString& question :
             {QStringLiteral("查一下张三").repeated(20000), QStringLiteral("号楼单元证明开").repeated(15000),
              QStringLiteral("党员里的残疾人").repeated(15000),
              QStringLiteral("低保申请需要什么条件").repeated(10000)}) {
            QElapsedTimer timer;
            timer.start();
            const QueryResult result = village.engine.query(question);
            QVERIFY(!result.intent.isEmpty());
            QVERIFY2(!result.message.startsWith(QStringLiteral("查询出错")), qPrintable(result.message));
            QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        }
    }

    // Eight questions covering every intent are first asked one after another; their JSON text is
    // the reference. Four threads then ask the same list at the same time on the one engine, and
    // each thread's answers must be identical to it.
    void questions_at_once_on_one_engine() {
        Village village;
        const QStringList questions{"张三", "有多少妇女", "张三这一户", "党员里的残疾人",
                                    "李四的身份证", "你好", "张三是不是党员", "低保申请需要什么条件"};
        QStringList sequential;
        for (const QString& question : questions)
            sequential << json_dumps(to_json(village.engine.query(question)));
        // One list per thread: each thread appends only to its own element, so the threads share
        // only the engine and the question list.
        QList<QStringList> parallel(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (const QString& question : questions)
                    parallel[t] << json_dumps(to_json(village.engine.query(question)));
            });
        for (std::thread& thread : threads) thread.join();
        for (const QStringList& answers : parallel) QCOMPARE(answers, sequential);
    }
};

QTEST_GUILESS_MAIN(TstQueryEngine)
#include "tst_query_engine.moc"
