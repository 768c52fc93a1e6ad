// A sub-account mirror driven as a second program: helintong-cli serve as the master in one
// process, helintong-cli sync in another, each with its own data folder.
#include "support/test_env.h"
#include "sync_fixture.h"

#include <signal.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
// The secret stored on the master at the start and presented by the client on its second connect;
// the wrong-key attempt before it must fail.
const QString KEY = QStringLiteral("mirror-key");

// Gives each CLI process its own temporary root, removed when the struct leaves scope; path() is a
// "data" folder below that root and db() the database file the test queries directly, so the
// process and the SQL helpers agree on one location.
struct CliFolder {
    QTemporaryDir root;
    QString path() const { return root.path() + "/data"; }
    QString db() const { return path() + "/village.db"; }
};

// Runs the CLI to completion, waiting at most 60 seconds, with --data-dir placed before the given
// arguments, and stores the exit code when asked. It returns the first stdout line that starts
// with '{', parsed as an object; with no such line, or one that fails to parse, the result is an
// empty object, so value() lookups yield defaults.
QJsonObject run_json(const QString& data_dir, const QStringList& args, int* code = nullptr) {
    QProcess process;
    process.setProgram(built_program("helintong-cli"));
    process.setArguments(QStringList{"--data-dir", data_dir} + args);
    process.start();
    process.waitForFinished(60000);
    if (code) *code = process.exitCode();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith('{')) return QJsonDocument::fromJson(line).object();
    return QJsonObject();
}

// A master process on PORT; stopped (SIGTERM) when it goes out of scope.
class MasterProcess {
public:
    // Starts "serve" restricted to the local machine, then polls stdout in 200 ms reads, appending
    // each chunk, until the accumulated text contains the quoted "running" marker or 15 seconds
    // pass; accumulating matters because the marker may arrive split across reads.
    MasterProcess(const QString& data_dir, int port) {
        m_process.setProgram(built_program("helintong-cli"));
        m_process.setArguments({"--data-dir", data_dir, "serve", "--port", QString::number(port),
                                "--local-only"});
        m_process.start();
        QElapsedTimer wait;
        wait.start();
        QByteArray output;
        while (!output.contains("\"running\"") && wait.elapsed() < 15000) {
            m_process.waitForReadyRead(200);
            output += m_process.readAllStandardOutput();
        }
        // Callers must check running() before sending requests, because the constructor also
        // returns after the timeout when the marker never appeared.
        m_running = output.contains("\"running\"");
    }
    ~MasterProcess() { stop(); }
    bool running() const { return m_running; }
    // Returns early once the process has ended, so calling stop() explicitly and again from the
    // destructor is harmless; SIGTERM lets the master end by itself, unlike the SIGKILL used on
    // pulls.
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(15000);
    }

private:
    QProcess m_process;
    bool m_running = false;
};
}  // namespace

class TstSyncMirrorCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One master folder and one client folder live for the whole method, and the sections depend
    // on each other in order: connect stores the master address and secret, the pulls fill the
    // mirror, and the final download replaces it.
    void mirror_through_a_master_process() {
        CliFolder master_dir;
        CliFolder client_dir;
        QCOMPARE(run_json(master_dir.path(), {"sync-secret", "set", KEY}).value("sync_secret").toString(), KEY);
        // Each row's id, name suffix and phone come from the same counter, so row 777 is named
        // with 777, which the spot check after the full pull relies on; one BEGIN ... COMMIT keeps
        // the 20000 inserts in a single transaction.
        QString rows = "BEGIN;";
        for (int i = 1; i <= 20000; ++i)
            rows += QStringLiteral("INSERT INTO resident (id, name, phone) VALUES (%1, '居民%1', '%1');").arg(i);
        exec_sql(master_dir.db(), rows + "COMMIT;");
        // The same port is reused when the master is restarted, so the address stored by connect
        // stays valid.
        const int port = system_chosen_port();
        // Held through a unique_ptr so the master can be replaced by a fresh process later; the
        // replaced object's stop() is then a no-op because its process has already ended.
        auto master = std::make_unique<MasterProcess>(master_dir.path(), port);
        QVERIFY(master->running());
        const QString where = QStringLiteral("127.0.0.1:%1").arg(port);

        // A wrong secret is stored but says why the master refuses.
        int code = 0;
        QJsonObject connected =
            run_json(client_dir.path(), {"sync", "connect", "--master", where, "--secret", "wrong-key"}, &code);
        // A refused connect exits with 1, and its error text must name the secret as the reason.
        QCOMPARE(code, 1);
        QVERIFY(connected.value("error").toString().contains("密钥"));
        // Connecting again with the right secret overwrites the stored wrong one; the pulls below
        // pass no --master or --secret and rely on this stored setting.
        connected = run_json(client_dir.path(), {"sync", "connect", "--master", where, "--secret", KEY}, &code);
        QCOMPARE(code, 0);
        QVERIFY(connected.value("reachable").toBool());

        // Killed in the middle of a pull: each table is one transaction, so the mirror holds
        // all of the residents or none, and the next pull completes.
        for (int delay : {40, 120, 300}) {
            QProcess pull;
            pull.setProgram(built_program("helintong-cli"));
            pull.setArguments({"--data-dir", client_dir.path(), "sync", "pull", "--user", "clerk"});
            pull.start();
            QVERIFY(pull.waitForStarted());
            // The three delays aim the SIGKILL at different points of the pull; SIGKILL gives the
            // process no chance to clean up, so whatever survives is what it had committed.
            QThread::msleep(delay);
            ::kill(pid_t(pull.processId()), SIGKILL);
            pull.waitForFinished(10000);
            // Besides passing the integrity check, the mirror must hold no residents or all 20000;
            // a partial count is printed in the failure message.
            QCOMPARE(query_scalar(client_dir.db(), "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
            const int mirrored = query_scalar(client_dir.db(), "SELECT count(*) FROM resident").toInt();
            QVERIFY2(mirrored == 0 || mirrored == 20000, qPrintable(QString::number(mirrored)));
            // Empties the mirror so each round, and the uninterrupted pull after the loop, starts
            // from zero; that pull must then report all 20000 rows as inserted.
            exec_sql(client_dir.db(), "DELETE FROM resident");
        }
        const QJsonObject pulled = run_json(client_dir.path(), {"sync", "pull", "--user", "clerk"}, &code);
        QCOMPARE(code, 0);
        QVERIFY(pulled.value("online").toBool());
        QCOMPARE(pulled.value("tables").toObject().value("resident").toObject().value("inserted").toInt(), 20000);
        QCOMPARE(query_scalar(client_dir.db(), "SELECT name FROM resident WHERE id = 777").toString(),
                 QStringLiteral("居民777"));

        // The master goes away between cycles: the pull says so and changes nothing; once it is
        // back the next pull brings what changed meanwhile.
        master->stop();
        // With the master stopped, the pull exits with 1, its first error carries the
        // connection-refused text, and the 20000 mirrored rows stay.
        const QJsonObject offline = run_json(client_dir.path(), {"sync", "pull", "--user", "clerk"}, &code);
        QCOMPARE(code, 1);
        QVERIFY(offline.value("errors").toArray().first().toString().contains("连接被拒绝"));
        QCOMPARE(query_scalar(client_dir.db(), "SELECT count(*) FROM resident").toInt(), 20000);
        // Written straight into the master's database while no master runs, so only the restarted
        // master can deliver it.
        exec_sql(master_dir.db(), "UPDATE resident SET phone = 'new' WHERE id = 5");
        master = std::make_unique<MasterProcess>(master_dir.path(), port);
        QVERIFY(master->running());
        const QJsonObject back = run_json(client_dir.path(), {"sync", "pull", "--user", "clerk"}, &code);
        QCOMPARE(code, 0);
        // Only the one row changed while the master was down counts as updated.
        QCOMPARE(back.value("tables").toObject().value("resident").toObject().value("updated").toInt(), 1);

        // The whole-database copy.
        exec_sql(client_dir.db(), "INSERT INTO party_member (id, name) VALUES (1, '仅本地')");
        // The download must replace the client database: the local-only party_member row added
        // just before is gone, while the file named by "backup" in the reply still holds it.
        const QJsonObject copied =
            run_json(client_dir.path(), {"sync", "download", "--master", where}, &code);
        QCOMPARE(code, 0);
        QVERIFY(copied.value("bytes").toInt() > 100);
        QCOMPARE(query_scalar(client_dir.db(), "SELECT count(*) FROM party_member").toInt(), 0);
        QCOMPARE(query_scalar(copied.value("backup").toString(), "SELECT count(*) FROM party_member").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSyncMirrorCli)
#include "tst_sync_mirror_cli.moc"
