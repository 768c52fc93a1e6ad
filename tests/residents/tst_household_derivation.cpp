// House-number normalisation and the households derived from residents.
#include "core/database.h"
#include "core/household_change_marker.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "maintenance/app_backup.h"
#include "maintenance/app_backup_import.h"
#include "maintenance/database_backup.h"
#include "records/record_store.h"
#include "records/register_transfer.h"
#include "residents/house_number.h"
#include "residents/household_derivation.h"
#include "residents/household_listing.h"
#include "support/test_env.h"

#include "sync/sync_submit.h"

#include <QRandomGenerator>
#include <QtTest>
#include <nlohmann/json.hpp>

namespace {
// Opens a new connection on each call and binds the four values in column order. The phone
// parameter defaults to a null QVariant, so tests that leave it out add a resident without a
// phone.
void add_resident(const QVariant& name, const QVariant& relation, const QVariant& house_no,
                  const QVariant& phone = QVariant()) {
    auto conn = open_db();
    conn->exec("INSERT INTO resident (name, relation, house_no, phone) VALUES (?, ?, ?, ?)",
               {name, relation, house_no, phone});
}

// Rows come back ordered by id, so two dumps line up row by row. The query also reads address,
// owner and sync_stamp, which lets tests see whether the derivation touched columns it should
// leave alone.
DbRows households() {
    auto conn = open_db();
    return conn->query(
        "SELECT id, head_name, family_count, house_no, phone, address, owner, sync_stamp "
        "FROM household ORDER BY id");
}

// Each row becomes its id followed by every cell, joined by '|', with rows joined by newlines. An
// empty optional dumps as "no listing", so a missing listing fails a comparison instead of
// matching an empty one. For example, a row with id 2 whose first cell is 王五 starts "2|王五|".
QString dump(const std::optional<RegisterListing>& listing) {
    if (!listing) return "no listing";
    QStringList lines;
    for (int row = 0; row < listing->row_count(); ++row) {
        QStringList cells{QString::number(listing->ids.at(row))};
        for (int col = 0; col < listing->column_count(); ++col) cells << listing->cell(row, col);
        lines << cells.join('|');
    }
    return lines.join('\n');
}

// Each value is written as its type name and its text, and NULL as "NULL". Two dumps therefore
// differ when only the stored type changes, for example an integer 4 against the text "4", not
// just when a value changes.
QString dump(const DbRows& rows) {
    QStringList lines;
    for (const DbRow& row : rows) {
        QStringList cells;
        for (const QVariant& v : row.values())
            cells << (v.isNull() ? "NULL" : v.typeName() + QString(":") + v.toString());
        lines << cells.join('|');
    }
    return lines.join('\n');
}

// A failed QVERIFY here leaves only this helper, and the test carries on with the file unwritten.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Counts every occurrence in the whole sync log of the line the derivation writes when it skips a
// pass. The count grows with each skipped pass, and a missing log counts as 0.
int skipped_passes(const TestDataDir& env) {
    QFile log(env.data_dir() + "/sync_log.txt");
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return int(QString::fromUtf8(log.readAll()).count("未变，跳过"));
}

// One way of writing the database, as a program, a peer or another tool writes it.
void write_by(const QString& path, const TestDataDir& env) {
    const QString db = env.db_path();
    // Each branch makes one kind of write. A failed QVERIFY or QCOMPARE here returns only from
    // write_by, so the caller has to check QTest::currentTestFailed before it goes on.
    if (path == "editor adds") {
        QVERIFY(save_record("resident", std::nullopt,
                            {{"name", "赵六"}, {"house_no", "1号"}, {"relation", "子女"}})
                    .ok);
    } else if (path == "editor edits") {
        // Moves resident 2 (李四, living at 1号) to 2号. This changes the member counts of both
        // houses.
        QVERIFY(save_record("resident", 2, {{"house_no", "2号"}}).ok);
    } else if (path == "page deletes") {
        // Deletes 李四, so 1号 loses one member.
        QCOMPARE(delete_records("resident", {2}).deleted, 1);
    } else if (path == "spreadsheet import") {
        const QString csv = env.root() + "/rows.csv";
        // The CSV row writes 一号, which normalises to 1号, so the new resident joins the existing
        // household.
        write_file(csv, "姓名,门牌号,与户主关系\n赵六,一号,子女\n");
        const ImportResult result =
            import_register_file(register_page_info(*find_module("居民信息"), "admin"), csv);
        QCOMPARE(result.added, 1);
        // The import takes the marker's insert trigger away while it writes: it is back.
        const QString trigger = "_household_stale_on_resident_insert";
        QVERIFY(is_household_change_trigger(
            trigger, stored("SELECT sql FROM sqlite_master WHERE name = ?", {trigger})));
    } else if (path == "peer edits through the sync server") {
        // Changes the phone of resident 1, the head of 1号. The household's phone is taken from
        // that head.
        const SyncJsonAnswer answer = handle_sync_submit(
            *open_db(), nlohmann::ordered_json::parse(
                            R"({"table": "resident", "data": {"id": 1, "phone": "13900000009"}})"));
        QCOMPARE(answer.status, 200);
    } else if (path == "peer adds through the sync server") {
        // The new resident goes to 2号, so that household's count changes.
        const SyncJsonAnswer answer = handle_sync_submit(
            *open_db(),
            nlohmann::ordered_json::parse(
                R"({"table": "resident", "data": {"name": "赵六", "house_no": "2号"}})"));
        QCOMPARE(answer.status, 200);
    } else if (path == "backup import") {
        const QString json = env.root() + "/backup.json";
        // A file that also brings the marker, saying nothing changed, is not believed.
        write_file(json, R"({"type": "village_full_backup", "tables": {"resident": [
            {"id": 1, "name": "张三", "relation": "户主", "house_no": "1号"}],
            "_household_derivation": [{"id": 1, "stale": 0, "house_numbers": 2}]}})");
        UiMessage error;
        const auto backup = AppBackup::load(json, &error);
        QVERIFY(backup);
        AppImportOptions options;
        options.safety_copy = false;
        QCOMPARE(import_app_backup(*backup, app_backup_source_from_file(json), options).outcome,
                 AppImportResult::Outcome::Done);
    } else if (path == "restore of a file an older copy wrote") {
        // Copies the database, makes 李四 a head inside the copy, then drops the six marker
        // triggers, the marker table and every household. The restored file carries no marker, and
        // its households have to be derived afresh.
        const QString file = env.root() + "/old.db";
        QVERIFY(backup_database(file).ok);
        exec_sql(file, "UPDATE resident SET relation = '户主' WHERE id = 2");
        for (const char* trigger : {"resident_insert", "resident_delete", "resident_update",
                                    "household_insert", "household_delete", "household_update"})
            exec_sql(file, QString("DROP TRIGGER _household_stale_on_") + trigger);
        exec_sql(file, "DROP TABLE _household_derivation; DELETE FROM household");
        QVERIFY(restore_database(file).ok);
    } else {
        exec_sql(db, path);  // an older copy of the program or the sqlite3 shell
    }
}
}  // namespace

// A Qt Test class: each private slot runs as one test, and a slot ending in _data supplies the
// rows its partner runs once per row. Every test that touches the database makes its own
// TestDataDir and calls init_db before writing.
class TstHouseholdDerivation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalisation() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(normalize_house_no(input), expected);
    }
    // The rows pin down the rule. Surrounding white space is trimmed, and only ASCII and
    // ideographic spaces are dropped inside. Each Chinese numeral is replaced by its digit one
    // character at a time, and everything else is kept as written.
    void normalisation_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("digits") << "3号"
                                << "3号";
        QTest::newRow("chinese") << "三号"
                                 << "3号";
        QTest::newRow("surrounding blanks") << " \t3号 \n"
                                            << "3号";
        QTest::newRow("inner blank") << "3 号"
                                     << "3号";
        QTest::newRow("ideographic space") << "3\u3000号"
                                           << "3号";
        // 十 has no place value here: 十二号 becomes "10" + "2" + "号" = "102号", and 二十号 becomes "2" +
        // "10" + "号" = "210号".
        QTest::newRow("ten always 10") << "十二号"
                                       << "102号";
        QTest::newRow("twenty") << "二十号"
                                << "210号";
        // 零 and 〇 both give 0, and 两 gives 2.
        QTest::newRow("zero forms") << "零〇两"
                                    << "002";
        QTest::newRow("all digits") << "一二三四五六七八九"
                                    << "123456789";
        QTest::newRow("case kept") << "A栋a-1"
                                   << "A栋a-1";
        // The full-width ３ is not mapped, so ３号 and 3号 stay two different house numbers.
        QTest::newRow("full-width kept") << "３号"
                                         << "３号";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("ideographic surrounding") << "\u3000三号\u3000"
                                                 << "3号";
        QTest::newRow("no-break space surrounding") << "\u00a05号\u00a0"
                                                    << "5号";
        QTest::newRow("wide character last") << "5栋"
                                             << "5栋";
        // The copy-by-runs path: runs broken by blanks and numerals at either end and inside.
        QTest::newRow("inner tab kept") << "3\t号"
                                        << "3\t号";
        // The em space is trimmed only because it sits at an end; QString::trimmed counts it as
        // white space.
        QTest::newRow("em space surrounding") << "\u2003七号\u2003"
                                              << "7号";
        // The trailing space is trimmed, the two inner ASCII spaces are dropped, and 一, 二 and 三
        // become 1, 2 and 3, giving "A12-3".
        QTest::newRow("numerals between blanks") << "A 一 二-三 "
                                                 << "A12-3";
        // The ideographic space between 十 and 一 is removed, leaving "10" + "1" + "号" = "101号".
        QTest::newRow("ideographic space inside a numeral run") << "十\u3000一号"
                                                                << "101号";
        QTest::newRow("only numerals") << "十"
                                       << "10";
    }

    // The byte-level normaliser against the rule written plainly on QString, on random texts
    // over the characters that matter (numerals, both blanks, other white space, wide
    // characters, ASCII).
    void normalisation_matches_the_plain_rule() {
        // Trims with QString::trimmed, then drops only the ASCII space and U+3000 from what is
        // left. Each numeral is mapped through the table and any other character is kept, so an
        // inner tab, no-break space or em space survives.
        const auto plain = [](const QString& value) {
            static const QHash<QChar, QString> digits = {
                {u'零', "0"}, {u'〇', "0"}, {u'一', "1"}, {u'二', "2"}, {u'两', "2"},
                {u'三', "3"}, {u'四', "4"}, {u'五', "5"}, {u'六', "6"}, {u'七', "7"},
                {u'八', "8"}, {u'九', "9"}, {u'十', "10"}};
            QString result;
            for (const QChar c : value.trimmed())
                if (c != u' ' && c != QChar(0x3000)) result += digits.value(c, QString(c));
            return result;
        };
        // The alphabet mixes numerals, both dropped spaces, other white space that is only
        // trimmed, wide characters, full-width ３ and ASCII. Random strings then hit both ends and
        // the middle of runs.
        const QString alphabet =
            QString::fromUtf8("0123456789 \t\nAb-号栋单元零〇一二两三四五六七八九十") +
            QChar(0x3000) + QChar(0x00A0) + QChar(0x2003) + QChar(0xFF13) + QChar(0x4E00 + 1);
        // A fixed seed makes every run check the same 20000 strings, so a failure can be
        // reproduced.
        QRandomGenerator random(20261214);
        for (int i = 0; i < 20000; ++i) {
            QString value;
            // bounded(12) gives lengths 0 to 11, so the empty string is among the cases.
            for (int n = int(random.bounded(12)); n > 0; --n)
                value += alphabet[int(random.bounded(alphabet.size()))];
            QCOMPARE(normalize_house_no(value), plain(value));
        }
    }

    void written_forms_share_one_household() {
        TestDataDir env;
        init_db();
        add_resident("张三", "户主", "三号", "13800000000");
        add_resident("李四", "妻子", "3号");
        add_resident("张小", "子女", " 3号 ");
        add_resident("张二", "子女", "3 号");
        add_resident("王五", "户主", "十二号");
        add_resident("赵六", "户主", "12号");
        // Derives each resident house number on its own with sync_household rather than in one
        // pass.
        for (const QString& number : resident_house_numbers()) sync_household(number);
        const DbRows rows = households();
        // 三号, 3号, " 3号 " and "3 号" all normalise to 3号, giving one household of four. 十二号
        // normalises to 102号, not 12号, so it stays apart from 12号: three households in all.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].text("head_name"), QString("张三"));
        QCOMPARE(rows[0].text("family_count"), QString("4"));
        QCOMPARE(rows[0].text("house_no"), QString("三号"));  // the head's own form
        QCOMPARE(rows[0].text("phone"), QString("13800000000"));
        QCOMPARE(rows[0].text("address"), QString(""));
        // The derivation leaves owner and sync_stamp NULL.
        QVERIFY(rows[0]["owner"].isNull() && rows[0]["sync_stamp"].isNull());
        QCOMPARE(rows[1].text("house_no"), QString("十二号"));
        QCOMPARE(rows[2].text("house_no"), QString("12号"));
    }

    void house_without_head() {
        TestDataDir env;
        init_db();
        add_resident("甲", "子女", "5 号", "139");
        add_resident("乙", "子女", "5号");
        sync_household("5号");
        const DbRows rows = households();
        QCOMPARE(rows.size(), 1);
        // With no 户主 among the members, head name and phone stay empty. They are not taken from
        // another member, even though 甲 has the phone 139.
        QCOMPARE(rows[0].text("head_name"), QString(""));
        QCOMPARE(rows[0].text("phone"), QString(""));
        QCOMPARE(rows[0].text("house_no"), QString("5 号"));  // as the first member wrote it
        QCOMPARE(rows[0].text("family_count"), QString("2"));
    }

    void hand_entered_head_survives_until_a_head_arrives() {
        TestDataDir env;
        init_db();
        add_resident("甲", "子女", "7号");
        sync_household("7号");
        // Fills in a head by hand while no resident of 7号 is a head.
        exec_sql(env.db_path(), "UPDATE household SET head_name='手填', phone='110'");
        add_resident("乙", "子女", "7号");
        sync_household("7号");
        // The next sync keeps the hand-entered head but still updates the member count to 2.
        QCOMPARE(households()[0].text("head_name"), QString("手填"));
        QCOMPARE(households()[0].text("family_count"), QString("2"));
        // 七号 normalises to 7号, so 丙 joins the same house. A real head then replaces the
        // hand-entered name and phone.
        add_resident("丙", "户主", "七号", "120");
        sync_household("七号");
        QCOMPARE(households()[0].text("head_name"), QString("丙"));
        QCOMPARE(households()[0].text("phone"), QString("120"));
    }

    void last_resident_moving_out_removes_only_headless_households() {
        TestDataDir env;
        init_db();
        // No residents exist. Three households have numbers that all normalise to 9号, and one is
        // 8号.
        exec_sql(env.db_path(),
                 "INSERT INTO household (head_name, house_no) VALUES (NULL, '9号'), ('', '九号'), "
                 "('有名', '9 号'), (NULL, '8号')");
        sync_household("9号");
        QStringList left;
        for (const DbRow& row : households()) left << row.text("house_no");
        // The rows for 9号 with a NULL or empty head are removed and the named one is kept. 8号 is
        // untouched because sync_household deals only with the number it is given.
        QCOMPARE(left, QStringList({"9 号", "8号"}));
    }

    void blank_house_number_is_skipped() {
        TestDataDir env;
        init_db();
        // A NULL house number.
        add_resident("甲", "户主", QVariant());
        // Blanks only, which normalise to the empty string.
        add_resident("乙", "户主", "  ");
        sync_household("  ");
        sync_household("");
        QCOMPARE(households().size(), 0);
        // A full pass counts no house number for either resident.
        QCOMPARE(sync_all_households().house_numbers, 0);
        QCOMPARE(households().size(), 0);
    }

    void deleted_household_comes_back_on_the_next_pass() {
        TestDataDir env;
        init_db();
        add_resident("甲", "户主", "1号");
        QCOMPARE(sync_all_households().inserted, 1);
        // Sets an address before deleting, so the row that comes back shows whether any old value
        // survived.
        exec_sql(env.db_path(), "UPDATE household SET address='老地址'; DELETE FROM household");
        const HouseholdSyncStats stats = sync_all_households();
        QVERIFY(stats.ok);
        QCOMPARE(stats.inserted, 1);
        // The recreated row starts with an empty address rather than the deleted row's.
        QCOMPARE(households()[0].text("address"), QString(""));
        QCOMPARE(sync_all_households().updated, 0);  // nothing left to change
    }

    // A write refused half-way through the one pass (a trigger standing in for a full disk)
    // leaves every household as it was, and the result says the pass failed; the sync log,
    // which the residents page points to, has the reason.
    void refused_write_rolls_the_whole_pass_back() {
        QFETCH(QString, refused);
        QFETCH(int, id_step);
        TestDataDir env;
        init_db();
        {
            // Ten houses of four residents; 1号 and 2号 have stored households to update.
            auto conn = open_db();
            // All 42 inserts go in one transaction.
            DbTransaction tx(*conn);
            conn->exec(
                "INSERT INTO household (head_name, family_count, house_no, phone, address) "
                "VALUES ('旧户主', '1', '1号', '旧电话', '村东'), (NULL, '9', '2号', '', '')");
            // Ids are (i+1)*id_step. Every fourth resident (i%4 == 0) is a head, and i/4+1 spreads
            // them over 1号 to 10号, four each; for example, i = 37 lands in 10号 as a child.
            for (int i = 0; i < 40; ++i)
                conn->exec(
                    "INSERT INTO resident (id, name, relation, house_no, phone) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {(i + 1) * id_step, QString("人%1").arg(i),
                     i % 4 == 0 ? QString("户主") : QString("子女"), QString("%1号").arg(i / 4 + 1),
                     QString("13%1").arg(i)});
            tx.commit();
        }
        // RAISE(ABORT) aborts only the statement that fires it. The pass must still undo its own
        // earlier writes for the table to match the snapshot.
        exec_sql(env.db_path(), "CREATE TRIGGER refuse " + refused +
                                    " BEGIN SELECT RAISE(ABORT, '拒绝写入居户'); END");
        const QString before = dump(households());

        const HouseholdSyncStats failed = sync_all_households();
        QVERIFY(!failed.ok);
        // A failed pass reports zero for every count, not the writes it made before the refusal.
        QCOMPARE(failed.house_numbers, 0);
        QCOMPARE(failed.inserted, 0);
        QCOMPARE(failed.updated, 0);
        QCOMPARE(dump(households()), before);
        QFile log(env.data_dir() + "/sync_log.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains("[sync_household] 异常: ") && logged.contains("拒绝写入居户"),
                 qPrintable(logged));

        // The same pass goes through once the write is allowed.
        exec_sql(env.db_path(), "DROP TRIGGER refuse");
        const HouseholdSyncStats passed = sync_all_households();
        QVERIFY(passed.ok);
        // 1号 and 2号 already had households and are updated; 3号 to 10号 are inserted: 2 updated and
        // 8 inserted.
        QCOMPARE(passed.updated, 2);
        QCOMPARE(passed.inserted, 8);
    }
    void refused_write_rolls_the_whole_pass_back_data() {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("id_step");
        const QList<std::pair<const char*, const char*>> refusals = {
            {"an insert after others", "BEFORE INSERT ON household WHEN NEW.house_no = '7号'"},
            {"the last insert", "BEFORE INSERT ON household WHEN NEW.house_no = '10号'"},
            {"an update after another", "BEFORE UPDATE ON household WHEN OLD.house_no = '2号'"}};
        // Ids spread wide make the pass read the residents in two halves at once.
        for (int id_step : {1, 1000})
            for (const auto& [name, refused] : refusals)
                QTest::addRow("%s, id step %d", name, id_step) << QString(refused) << id_step;
    }

    // A pass over tables that nothing changed since the last pass is skipped. Whoever changes
    // what the derivation reads, the next pass must not be skipped, and a pass made to derive
    // again afterwards finds nothing to change.
    void changes_by_every_writer_are_seen() {
        QFETCH(QString, writer);
        QFETCH(bool, derivation_input);
        TestDataDir env;
        init_db();
        // Two houses: 1号 with a head and a wife, and 2号 with a head.
        add_resident("张三", "户主", "1号", "13800000001");
        add_resident("李四", "妻子", "1号");
        add_resident("王五", "户主", "2号", "13800000003");
        QVERIFY(sync_all_households().ok);
        const QString derived = dump(households());
        // The second pass finds nothing changed and is skipped, giving a log count of 1. It still
        // reports both house numbers and leaves the table as it was.
        const HouseholdSyncStats again = sync_all_households();
        QCOMPARE(skipped_passes(env), 1);
        QCOMPARE(again.house_numbers, 2);
        QCOMPARE(dump(households()), derived);

        write_by(writer, env);
        // Stops here when write_by failed, since its checks only returned from the helper.
        if (QTest::currentTestFailed()) return;
        QVERIFY(sync_all_households().ok);
        // A write to what the derivation reads must make the next pass run, so the count stays at
        // 1. Any other write lets that pass be skipped again, raising it to 2.
        QCOMPARE(skipped_passes(env), derivation_input ? 1 : 2);
        const QString after = dump(households());
        {
            auto conn = open_db();  // a file restored from an older copy has no marker
            // Marks the marker stale to force a full derivation. An equal result shows the earlier
            // pass left nothing out.
            if (table_exists(*conn, HOUSEHOLD_MARKER_TABLE))
                conn->exec("UPDATE _household_derivation SET stale = 1");
        }
        QVERIFY(sync_all_households().ok);
        QCOMPARE(dump(households()), after);
    }
    void changes_by_every_writer_are_seen_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("derivation_input");
        // Every write path of the program itself touches what the derivation reads.
        for (const char* path :
             {"editor adds", "editor edits", "page deletes", "spreadsheet import",
              "peer edits through the sync server", "peer adds through the sync server",
              "backup import", "restore of a file an older copy wrote"})
            QTest::newRow(path) << QString(path) << true;
        const QList<std::pair<const char*, const char*>> statements = {
            {"resident added", "INSERT INTO resident (name, house_no) VALUES ('赵六', '一号')"},
            {"relation changed", "UPDATE resident SET relation = '户主' WHERE id = 2"},
            {"name of a head changed", "UPDATE resident SET name = '张叁' WHERE id = 1"},
            {"house number changed", "UPDATE resident SET house_no = '2号' WHERE id = 2"},
            {"resident deleted", "DELETE FROM resident WHERE id = 2"},
            {"resident replaced",
             "INSERT OR REPLACE INTO resident (id, name, relation, house_no) "
             "VALUES (2, '李四', '子女', '2号')"},
            {"household edited by hand", "UPDATE household SET family_count = '9' WHERE id = 1"},
            {"household deleted by hand", "DELETE FROM household WHERE id = 2"},
            {"household added by hand", "INSERT INTO household (id, house_no) VALUES (0, '一号')"},
            {"trigger dropped, then a resident added",
             "DROP TRIGGER _household_stale_on_resident_insert; "
             "INSERT INTO resident (name, house_no) VALUES ('赵六', '1号')"}};
        for (const auto& [name, sql] : statements)
            QTest::addRow("outside writer: %s", name) << QString(sql) << true;
        // Columns the derivation does not read leave the last pass standing.
        QTest::newRow("ID number changed")
            << "UPDATE resident SET idcard = '110' WHERE id = 1" << false;
        QTest::newRow("address of a household changed")
            << "UPDATE household SET address = '村东' WHERE id = 1" << false;
        QTest::newRow("same values written again")
            << "UPDATE resident SET name = name, house_no = house_no, relation = relation" << false;
    }

    // A marker that was broken (a trigger dropped, say, by an older copy rebuilding a table)
    // is made again at the next start, stale: the tables changed while nothing watched them.
    void marker_made_again_is_stale() {
        TestDataDir env;
        init_db();
        add_resident("张三", "户主", "1号");
        QVERIFY(sync_all_households().ok);
        // After a full pass the marker reports the households unchanged.
        QVERIFY(households_unchanged_since_derivation(*open_db()));
        // Dropping a single trigger is enough for the marker to stop reporting them unchanged.
        exec_sql(env.db_path(), "DROP TRIGGER _household_stale_on_household_update");
        QVERIFY(!households_unchanged_since_derivation(*open_db()));
        // init_db makes the marker again, already stale, so it must still report a change until a
        // pass runs.
        init_db();
        QVERIFY(!households_unchanged_since_derivation(*open_db()));
        QVERIFY(sync_all_households().ok);
        QVERIFY(households_unchanged_since_derivation(*open_db()));
        // An up-to-date marker is left as it is.
        init_db();
        QVERIFY(households_unchanged_since_derivation(*open_db()));
    }

    // An import that fails takes back the marker's change with its rows.
    void failed_import_leaves_the_marker_as_it_was() {
        TestDataDir env;
        init_db();
        add_resident("张三", "户主", "1号");
        QVERIFY(sync_all_households().ok);
        // RAISE(ROLLBACK) undoes the whole open transaction, not just one statement.
        exec_sql(env.db_path(),
                 "CREATE TRIGGER refuse BEFORE INSERT ON resident WHEN NEW.name = "
                 "'坏' BEGIN SELECT RAISE(ROLLBACK, '拒绝写入'); END");
        const QString csv = env.root() + "/rows.csv";
        write_file(csv, "姓名,门牌号\n坏,1号\n好,1号\n");  // walked from the end
        const ImportResult result =
            import_register_file(register_page_info(*find_module("居民信息"), "admin"), csv);
        // The failed import leaves one resident, and the marker reads 1 as it is checked below, so
        // its stale mark was undone along with the rows.
        QCOMPARE(result.status, ImportResult::Status::Failed);
        QCOMPARE(stored("SELECT COUNT(*) FROM resident"), QString("1"));
        QCOMPARE(households_unchanged_since_derivation(*open_db()), std::optional<int>(1));
    }

    // The page's listing is read while the derivation runs: whatever the derivation changes,
    // the listing handed back must be the one a listing after the derivation reads.
    void derived_listing_shows_the_derived_households() {
        TestDataDir env;
        init_db();
        const ModuleEntry* module = find_module("居户档案");
        QVERIFY(module);
        // Derives the households and hands back the listing read during that derivation.
        const auto list = [&](const QString& keyword) {
            return derive_and_list_households(module->table, module->columns, keyword);
        };
        // The listing handed back, and the listing read afterwards (in that order).
        QString handed, read;
        // Compares that listing with a plain listing read after it.
        const auto list_twice = [&](const QString& keyword) {
            handed = dump(list(keyword));
            read = dump(list_register(module->table, module->columns, keyword));
        };
        add_resident("张三", "户主", "3号", "13800000001");
        add_resident("李四", "妻子", "三号");
        // 3号 and 三号 make one household.
        list_twice("");  // one household inserted
        QCOMPARE(handed, read);
        // No newline in the dump means exactly one row.
        QCOMPARE(handed.count('\n'), 0);
        list_twice("");  // nothing changed
        QCOMPARE(handed, read);
        // Changes the head's phone directly, so the next derivation has a household to update.
        open_db()->exec("UPDATE resident SET phone='13900000002' WHERE name='张三'");
        list_twice("");  // a household updated
        QCOMPARE(handed, read);
        QVERIFY(handed.contains("13900000002"));
        add_resident("王五", "户主", "5号");
        list_twice("王五");  // with a keyword
        QCOMPARE(handed, read);
        // The new household gets id 2, and its first listed cell is the head's name.
        QVERIFY(handed.startsWith("2|王五|"));
    }

    // The one-pass derivation must leave exactly the table that deriving every resident house
    // number one by one leaves, on data with every normalisation case. Ids spread wide make
    // the one pass read the residents in two halves at once.
    void one_pass_equals_one_by_one() {
        QFETCH(quint32, seed);
        QFETCH(int, id_step);
        QRandomGenerator random(seed);
        const QStringList forms = {"3号",   "三号",   " 3号 ",  "3 号",  "3\u3000号",
                                   "３号",  "十二号", "12号",   "102号", "二十号",
                                   "210号", "A栋1-2", "a栋1-2", "两号",  "2号",
                                   "〇号",  "0号",    "  ",     ""};
        const QStringList relations = {"户主", "妻子", "子女", "户主之妻", "", "之子"};
        // An index equal to the list size gives NULL, so NULL is as likely as any one entry. The
        // lambda holds random by reference, so it always draws from whatever random currently is.
        const auto pick = [&](const QStringList& list) -> QVariant {
            const int i = random.bounded(list.size() + 1);
            return i == list.size() ? QVariant() : QVariant(list[i]);  // sometimes NULL
        };

        QString one_by_one;
        QString one_pass;
        // Variant 0 derives house by house and variant 1 in one pass, each in its own fresh data
        // directory.
        for (int variant = 0; variant < 2; ++variant) {
            TestDataDir env;
            init_db();
            QRandomGenerator data(seed);
            // Restarting from the seed gives both variants the same sequence of draws, so they
            // insert identical data.
            random = data;
            auto conn = open_db();
            DbTransaction tx(*conn);
            // A braced initializer list evaluates its clauses left to right, so the draws happen
            // in the same order in both variants. The name is NULL when bounded(5) gives 0, and
            // the phone is empty when bounded(3) gives 0.
            for (int i = 0; i < 300; ++i)
                conn->exec(
                    "INSERT INTO resident (id, name, relation, house_no, phone) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {(i + 1) * id_step,
                     random.bounded(5) ? QVariant(QString("人%1").arg(i)) : QVariant(),
                     pick(relations), pick(forms),
                     random.bounded(3) ? QVariant(QString("1%1").arg(i)) : QVariant("")});
            // Twelve stored households with old values and random house numbers, some NULL or
            // blank. The derivation must update, keep or remove them the same way in both
            // variants.
            for (int i = 0; i < 12; ++i)
                conn->exec(
                    "INSERT INTO household (head_name, family_count, house_no, phone, address) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {random.bounded(2) ? QVariant("旧户主") : QVariant(), QVariant("1"),
                     pick(forms), QVariant("旧电话"), QVariant("旧地址")});
            tx.commit();
            if (variant == 0) {
                for (const QString& number : resident_house_numbers()) sync_household(number);
                one_by_one = dump(households());
            } else {
                QVERIFY(sync_all_households().ok);
                one_pass = dump(households());
            }
        }
        QCOMPARE(one_pass, one_by_one);
    }
    void one_pass_equals_one_by_one_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("id_step");
        // Step 150 over 300 residents spreads the ids up to 45000.
        for (int id_step : {1, 150})
            for (quint32 seed : {1u, 7u, 42u, 2026u, 99991u})
                QTest::newRow(qPrintable(QString("seed %1, id step %2").arg(seed).arg(id_step)))
                    << seed << id_step;
    }
};

// QTEST_GUILESS_MAIN builds a main that runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstHouseholdDerivation)
#include "tst_household_derivation.moc"
