// Configuration store, storage helpers, logs and paths.
#include "core/config_store.h"
#include "core/database.h"
#include "core/logo.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/schema.h"
#include "support/test_env.h"

#include <QtTest>

class TstConfigStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missing_key_caches_its_first_default() {
        TestDataDir env;
        init_db();
        // The first lookup of a missing key caches the default it was given. A later call with
        // another default still gets "x" until that one key is invalidated.
        QCOMPARE(get_config("nope", QString("x")), ConfigValue("x"));
        QCOMPARE(get_config("nope", QString("y")), ConfigValue("x"));
        invalidate_config_cache(QString("nope"));
        QCOMPARE(get_config("nope", QString("y")), ConfigValue("y"));
        // Without a default the missing key reads as nothing.
        QCOMPARE(get_config("other"), ConfigValue());
    }

    void uncached_writes_stay_invisible_until_invalidated() {
        TestDataDir env;
        init_db();
        // set_config writes the table and the cache. set_sys_config writes only the table, so
        // get_config keeps returning "one" while get_sys_config reads "two".
        QVERIFY(set_config("k", "one"));
        QCOMPARE(get_config("k"), ConfigValue("one"));
        QVERIFY(set_sys_config("k", "two"));
        QCOMPARE(get_config("k"), ConfigValue("one"));
        QCOMPARE(get_sys_config("k"), ConfigValue("two"));
        // With no argument the whole cache is cleared, so the next get_config reads "two" from the
        // table.
        invalidate_config_cache();
        QCOMPARE(get_config("k"), ConfigValue("two"));
    }

    void config_reads_fall_back_to_the_default_on_error() {
        TestDataDir env;  // no init_db: sys_config does not exist
        QCOMPARE(get_config("k", QString("d")), ConfigValue("d"));
        // The failed read is not cached: after the table exists the stored value is seen.
        init_db();
        QVERIFY(set_sys_config("k", "stored"));
        QCOMPARE(get_config("k", QString("d")), ConfigValue("stored"));
        // get_sys_config also returns the given default for a key that is not stored.
        QCOMPARE(get_sys_config("missing", QString("d")), ConfigValue("d"));
    }

    void set_config_failure_leaves_the_cache() {
        TestDataDir env;
        init_db();
        QVERIFY(set_config("k", "one"));
        // The table is dropped under the store through the shared connection, so the next write
        // fails.
        SharedConnection()->exec("DROP TABLE sys_config");
        QVERIFY(!set_config("k", "two"));
        // The failed write must not change the cached value, so "one" is still returned.
        QCOMPARE(get_config("k"), ConfigValue("one"));
        QVERIFY(!set_sys_config("k", "two"));
    }

    void db_query_returns_nothing_on_error_and_rows_otherwise() {
        TestDataDir env;
        init_db();
        // A statement that fails gives no value at all. A query that matches no rows gives an
        // empty list.
        QVERIFY(!db_query("SELEC broken").has_value());
        const auto empty = db_query("SELECT * FROM sys_user");
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
        // db_execute returns the new row's id, which the next query binds as a parameter.
        const auto id =
            db_execute("INSERT INTO sys_user (username, role) VALUES (?, ?)", {"张三", "admin"});
        QVERIFY(id.has_value());
        const auto row = db_query_one("SELECT username, role FROM sys_user WHERE id=?", {*id});
        QVERIFY(row.has_value());
        // Fields of a row can be read by column name or by index.
        QCOMPARE(row->text("username"), QString("张三"));
        QCOMPARE(row->text(1), QString("admin"));
        // No row and a failed statement both come back from db_query_one as no value.
        QVERIFY(!db_query_one("SELECT 1 FROM sys_user WHERE id=-1").has_value());
        QVERIFY(!db_execute("INSERT INTO nowhere VALUES (1)").has_value());
    }

    void values_with_quotes_and_keywords_are_data() {
        TestDataDir env;
        init_db();
        // The text mixes quotes, a statement separator, a comment marker, LIKE wildcards and a
        // double quote.
        const QString hostile = "x'); DROP TABLE sys_user; --%_\"";
        QVERIFY(set_config(hostile, hostile));
        invalidate_config_cache();
        QCOMPARE(get_config(hostile), ConfigValue(hostile));
        // sys_user can still be queried, so the DROP inside the stored text never ran.
        QVERIFY(db_query("SELECT 1 FROM sys_user").has_value());
    }

    void add_log_fills_the_neutral_columns() {
        TestDataDir env;
        init_db();
        add_log("admin", "新增", "新增居民 张三");
        const auto row = db_query_one(
            "SELECT op_user, op_type, op_desc, op_module, op_ip, synced, source_user, op_time "
            "FROM sys_log");
        QVERIFY(row.has_value());
        // op_module must be an empty string, not NULL, as the next check confirms. op_ip and
        // source_user are empty too, and synced is 0.
        QCOMPARE(row->text("op_module"), QString(""));
        QVERIFY(!(*row)["op_module"].isNull());
        QCOMPARE(row->text("op_ip"), QString(""));
        QCOMPARE((*row)["synced"].toInt(), 0);
        QCOMPARE(row->text("source_user"), QString(""));
        QVERIFY(QDateTime::fromString(row->text("op_time"), "yyyy-MM-dd HH:mm:ss").isValid());
    }

    void add_log_never_throws_without_a_table() {
        TestDataDir env;
        // The test has no assertion, so it passes as long as no exception escapes add_log.
        add_log("admin", "新增", "no table yet");  // prints, does not throw
    }

    void logo_lookup_order() {
        TestDataDir env;
        init_db();
        const QString app_dir = get_app_dir();
        const QString relative = "tst_logo_dir/logo.png";
        QDir(app_dir).mkpath("tst_logo_dir");
        QFile logo(app_dir + "/" + relative);
        QVERIFY(logo.open(QIODevice::WriteOnly));
        logo.write("png");
        logo.close();
        QVERIFY(set_sys_config("app_icon_path", relative));
        // A relative app_icon_path is resolved against the application folder and cleaned.
        QCOMPARE(get_global_logo_path(), QDir::cleanPath(app_dir + "/" + relative));

        // When the configured file is missing, the lookup falls back to default_logo.png in the
        // application folder. The test creates that file only if it is absent and removes only
        // what it created.
        QVERIFY(set_sys_config("app_icon_path", "missing/file.png"));
        QFile fallback(app_dir + "/default_logo.png");
        const bool had_default = fallback.exists();
        if (!had_default) {
            QVERIFY(fallback.open(QIODevice::WriteOnly));
            fallback.close();
        }
        QCOMPARE(get_global_logo_path(), app_dir + "/default_logo.png");
        if (!had_default) fallback.remove();
        QDir(app_dir + "/tst_logo_dir").removeRecursively();
    }

    // The quick PNG path must not lose a logo saved under a misleading name.
    void logo_image_reads_by_content_when_the_name_misleads() {
        QTemporaryDir dir;
        QImage source(12, 7, QImage::Format_RGB32);
        source.fill(Qt::red);
        const struct {
            const char* name;
            const char* format;
        } cases[] = {{"a.png", "PNG"},
                     {"B.PNG", "PNG"},
                     {"jpeg-named.png", "JPEG"},
                     {"bmp-logo.bmp", "BMP"}};
        for (const auto& c : cases) {
            const QString path = dir.filePath(c.name);
            QVERIFY(source.save(path, c.format));
            QCOMPARE(read_logo_image(path).size(), QSize(12, 7));
        }
        // A logo replaced by the user is read again, not served from the last read.
        const QString replaced = dir.filePath("a.png");
        QCOMPARE(read_logo_image(replaced).size(), QSize(12, 7));
        // The file is replaced by a smaller image, and the new 5×5 size shows the earlier result
        // was not reused.
        QVERIFY(QImage(5, 5, QImage::Format_RGB32).save(replaced, "PNG"));
        QCOMPARE(read_logo_image(replaced).size(), QSize(5, 5));
        // A missing file and an empty path both give a null image.
        QVERIFY(read_logo_image(dir.filePath("missing.png")).isNull());
        QVERIFY(read_logo_image(QString()).isNull());
    }

    void data_folder_follows_appdata_or_home() {
        TestDataDir env;
        // TestDataDir points APPDATA at its root, and the data folder is expected at data_dir().
        QCOMPARE(DB_DIR(), env.data_dir());
        QCOMPARE(DB_NAME(), env.data_dir() + "/village.db");
        QVERIFY(QFileInfo(env.data_dir()).isDir());
        const QByteArray saved_home = qgetenv("HOME");
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        // With APPDATA unset, the folder is expected at HOME/禾邻通.
        qunsetenv("APPDATA");
        QCOMPARE(DB_DIR(), QDir(home.path()).absolutePath() + "/禾邻通");
        // HOME and APPDATA are restored so later tests see the test environment again.
        qputenv("HOME", saved_home);
        qputenv("APPDATA", env.root().toUtf8());
    }
};

QTEST_GUILESS_MAIN(TstConfigStore)
#include "tst_config_store.moc"
