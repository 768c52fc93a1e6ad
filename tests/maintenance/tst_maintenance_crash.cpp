// The CLI killed with SIGKILL at several moments of a restore and of a JSON import: afterwards
// the database is intact and holds either the data of before, or the complete result, or (an
// import cut between tables) the state is reported with the safety copy to go back to.
#include "core/json_text.h"
#include "core/sqlite_db.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <functional>
#include <nlohmann/json.hpp>

namespace {
constexpr int LIVE_ROWS = 20000;
constexpr int BACKUP_ROWS = 30000;
constexpr int IMPORT_ROWS = 25000;
// The last table is the longest, so that a kill often falls after the first tables committed.
constexpr int IMPORT_PARTY_ROWS = 100000;

QString cli() {
    return built_program(QStringLiteral("helintong-cli"));
}

QByteArray run_cli(const QString& data_dir, const QStringList& args) {
    QProcess process;
    process.start(cli(), QStringList{"--data-dir", data_dir} + args);
    if (!process.waitForFinished(120000)) return QByteArray();
    return process.readAllStandardOutput();
}

void fill_residents(const QString& db, int count, const QString& name) {
    SqliteConnection conn(db);
    DbTransaction transaction(conn);
    conn.exec(QStringLiteral("DELETE FROM resident"));
    DbStatement insert(conn, QStringLiteral("INSERT INTO resident (name, idcard, house_no) "
                                            "VALUES (?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        insert.bind_all(
            {name, QString::number(410000000000000000LL + i), QString::number(i % 400)});
        insert.run();
    }
    transaction.commit();
}

qint64 residents(const QString& db) {
    return query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM resident")).toLongLong();
}

QString integrity(const QString& db) {
    return query_scalar(db, QStringLiteral("PRAGMA integrity_check")).toString();
}

// A kill point: a moment of the run, told by what the data folder shows, or a delay.
struct KillPoint {
    QString name;
    std::function<bool(const QString& data_dir, qint64 elapsed_ms)> reached;
};

bool has_file(const QString& dir, const QString& pattern) {
    return !QDir(dir).entryList({pattern}, QDir::Files).isEmpty();
}

// Moments told by the data folder, then fractions of `full_ms`, the time an uninterrupted run
// took on this machine.
QList<KillPoint> kill_points(qint64 full_ms) {
    QList<KillPoint> points;
    points << KillPoint{"safety copy being written",
                        [](const QString& d, qint64) { return has_file(d, "*.copying"); }};
    points << KillPoint{"safety copy in place", [](const QString& d, qint64) {
                            return has_file(d, "village.db.before_*");
                        }};
    points << KillPoint{"database being written",
                        [](const QString& d, qint64) { return has_file(d, "village.db-journal"); }};
    for (const double part : {0.2, 0.4, 0.55, 0.7, 0.8, 0.9, 0.95}) {
        const qint64 ms = qint64(part * double(full_ms));
        points << KillPoint{QStringLiteral("after %1 ms").arg(ms),
                            [ms](const QString&, qint64 elapsed) { return elapsed >= ms; }};
    }
    return points;
}

// Starts the CLI and kills it at the point; false when it finished first.
bool run_and_kill(const QString& data_dir, const QStringList& args, const KillPoint& point) {
    QProcess process;
    process.start(cli(), QStringList{"--data-dir", data_dir} + args);
    if (!process.waitForStarted()) return false;
    QElapsedTimer timer;
    timer.start();
    while (process.state() == QProcess::Running) {
        if (point.reached(data_dir, timer.elapsed())) {
            process.kill();
            process.waitForFinished();
            return true;
        }
        QThread::usleep(200);
    }
    return false;
}

// Milliseconds of an uninterrupted run of the command on a fresh data folder.
qint64 full_run_ms(const QStringList& args);

// A fresh data folder with LIVE_ROWS residents.
QString prepared_data_dir(const QString& root) {
    const QString data_dir = root + QStringLiteral("/data");
    run_cli(data_dir, {"init"});
    fill_residents(data_dir + QStringLiteral("/village.db"), LIVE_ROWS, QStringLiteral("当前"));
    return data_dir;
}
qint64 full_run_ms(const QStringList& args) {
    QTemporaryDir dir;
    const QString data_dir = prepared_data_dir(dir.path());
    QElapsedTimer timer;
    timer.start();
    run_cli(data_dir, args);
    return timer.elapsed();
}
}  // namespace

class TestMaintenanceCrash : public QObject {
    Q_OBJECT

private slots:
    void killed_restore_leaves_the_old_or_the_new_database();
    void killed_import_leaves_old_or_complete_data_or_says_so();
};

void TestMaintenanceCrash::killed_restore_leaves_the_old_or_the_new_database() {
    QTemporaryDir root;
    const QString backup = root.filePath(QStringLiteral("backup.db"));
    {
        const QString data_dir = prepared_data_dir(root.filePath("source"));
        fill_residents(data_dir + "/village.db", BACKUP_ROWS, QStringLiteral("备份"));
        QVERIFY(QFile::copy(data_dir + "/village.db", backup));
    }
    int killed = 0;
    for (const KillPoint& point : kill_points(full_run_ms({"restore", backup}))) {
        QTemporaryDir dir;
        const QString data_dir = prepared_data_dir(dir.path());
        const QString db = data_dir + QStringLiteral("/village.db");
        killed += run_and_kill(data_dir, {"restore", backup}, point) ? 1 : 0;
        QCOMPARE(integrity(db), QStringLiteral("ok"));
        const qint64 count = residents(db);
        QVERIFY2(count == LIVE_ROWS || count == BACKUP_ROWS,
                 qPrintable(point.name + QStringLiteral(": %1 rows").arg(count)));
        // Whatever the moment, the data of before is kept: in place or as the safety copy.
        if (count != LIVE_ROWS) {
            const QStringList copies = QDir(data_dir).entryList({"village.db.before_restore_*"});
            QCOMPARE(copies.size(), 1);
            QCOMPARE(residents(data_dir + "/" + copies.first()), LIVE_ROWS);
        }
    }
    QVERIFY2(killed >= 3, "the restore ran too fast to be interrupted");
}

void TestMaintenanceCrash::killed_import_leaves_old_or_complete_data_or_says_so() {
    QTemporaryDir root;
    const QString json = root.filePath(QStringLiteral("data.json"));
    {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        nlohmann::ordered_json party = nlohmann::ordered_json::array();
        for (int i = 0; i < IMPORT_PARTY_ROWS; ++i) {
            const nlohmann::ordered_json row = {
                {"id", i + 1}, {"name", "导入"}, {"idcard", std::to_string(i)}};
            if (i < IMPORT_ROWS) rows.push_back(row);
            party.push_back(row);
        }
        nlohmann::ordered_json groups = nlohmann::ordered_json::array();
        groups.push_back({{"group_name", "一组"}});
        const nlohmann::ordered_json backup = {
            {"type", "village_full_backup"},
            {"tables", {{"village_groups", groups}, {"resident", rows}, {"party_member", party}}}};
        QFile file(json);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(backup.dump()));
    }
    int killed = 0;
    for (const KillPoint& point : kill_points(full_run_ms({"import-backup", json}))) {
        QTemporaryDir dir;
        const QString data_dir = prepared_data_dir(dir.path());
        const QString db = data_dir + QStringLiteral("/village.db");
        killed += run_and_kill(data_dir, {"import-backup", json}, point) ? 1 : 0;
        QCOMPARE(integrity(db), QStringLiteral("ok"));
        const qint64 count = residents(db);
        const qint64 party = query_scalar(db, "SELECT COUNT(*) FROM party_member").toLongLong();
        const bool before = count == LIVE_ROWS && party == 0;
        const bool complete = count == IMPORT_ROWS && party == IMPORT_PARTY_ROWS;
        const auto info = json_loads(QString::fromUtf8(run_cli(data_dir, {"info"})));
        QVERIFY(info);
        const QString notice = info->contains("interrupted_import")
                                   ? from_std((*info)["interrupted_import"].get<std::string>())
                                   : QString();
        if (!before && !complete) {
            // Cut between tables: said at the next start, with the copy of before.
            QVERIFY2(notice.contains(QStringLiteral("没有完成就被中断")), qPrintable(point.name));
            const QStringList copies = QDir(data_dir).entryList({"village.db.before_import_*"});
            QCOMPARE(copies.size(), 1);
            QVERIFY(notice.contains(copies.first()));
            QCOMPARE(residents(data_dir + "/" + copies.first()), LIVE_ROWS);
        }
    }
    QVERIFY2(killed >= 3, "the import ran too fast to be interrupted");
}

QTEST_GUILESS_MAIN(TestMaintenanceCrash)
#include "tst_maintenance_crash.moc"
