// helintong-cli serve and sync-secret as an administrator runs them.
#include "core/database.h"
#include "core/schema.h"
#include "support/test_env.h"
#include "sync/sync_protocol.h"
#include "sync/sync_server.h"
#include "sync_fixture.h"

#include <httplib.h>
#include <signal.h>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
// The data folder lies one level down: the start-up migration looks at the folders beside it.
struct CliDataDir {
    QTemporaryDir root;
    // Only the path is built here; nothing in this struct creates the data folder, and the CLI is
    // handed it through --data-dir.
    QString path() const { return root.path() + "/data"; }
};

// Starts the built helintong-cli with --data-dir placed ahead of ARGS and returns at once without
// waiting. The caller owns PROCESS and waits on it for start or finish.
QProcess* start_cli(QProcess& process, const QString& data_dir, const QStringList& args) {
    process.setProgram(built_program("helintong-cli"));
    process.setArguments(QStringList{"--data-dir", data_dir} + args);
    process.start();
    return &process;
}

// Runs the CLI for up to 20 seconds and returns the first standard-output line that starts with
// '{', parsed as a JSON object. Any other output lines are skipped, and an empty object means no
// such line appeared. CODE, when given, receives the exit code.
QJsonObject run_json(const QString& data_dir, const QStringList& args, int* code = nullptr) {
    QProcess process;
    start_cli(process, data_dir, args);
    process.waitForFinished(20000);
    if (code) *code = process.exitCode();
    // Standard output is read only after the wait, then split on '\n'.
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines)
        if (line.startsWith('{')) return QJsonDocument::fromJson(line).object();
    return QJsonObject();
}
}  // namespace

class TstCliServe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The secret made on first use stays the same: plain "sync-secret" prints it again, and the
    // token printed beside it equals sync_token_for of it.
    void sync_secret_show_and_set() {
        CliDataDir data;
        const QJsonObject shown = run_json(data.path(), {"sync-secret", "show"});
        const QString first = shown.value("sync_secret").toString();
        QVERIFY(first.size() >= 4);
        // With no subcommand, the secret is shown just as "show" shows it.
        QCOMPARE(run_json(data.path(), {"sync-secret"}).value("sync_secret").toString(), first);
        QCOMPARE(shown.value("token").toString(), sync_token_for(first));
        int code = 0;
        // The value " ab " makes the command fail; only the exit code is checked.
        run_json(data.path(), {"sync-secret", "set", " ab "}, &code);
        QVERIFY(code != 0);
        const QJsonObject set =
            run_json(data.path(), {"sync-secret", "set", "  village-key  "}, &code);
        QCOMPARE(code, 0);
        // Leading and trailing spaces are dropped before the value is stored, and "show" reads the
        // trimmed value back.
        QCOMPARE(set.value("sync_secret").toString(), QStringLiteral("village-key"));
        QCOMPARE(run_json(data.path(), {"sync-secret", "show"}).value("sync_secret").toString(),
                 QStringLiteral("village-key"));
    }

    // The test below runs once for each row, with that row's signal.
    void serve_answers_and_stops_on_signals_data() {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // Starts serve, waits for its status line, talks to it over HTTP, signals it and then reads
    // what it left in the database.
    void serve_answers_and_stops_on_signals() {
        QFETCH(int, signal_number);
        CliDataDir data;
        QCOMPARE(run_json(data.path(), {"sync-secret", "set", "serve-key"})
                     .value("sync_secret")
                     .toString(),
                 QStringLiteral("serve-key"));
        // The system picks this port and then frees it, so another program may take it before the
        // CLI binds. The branch below accepts that case.
        int port = system_chosen_port();
        QVERIFY(port > 0);
        QProcess process;
        start_cli(process, data.path(), {"serve", "--port", QString::number(port), "--local-only"});
        QVERIFY(process.waitForStarted());
        QJsonObject running;
        QElapsedTimer wait;
        wait.start();
        QByteArray output;
        // Polls for up to 15 seconds, half a second per read. The whole output so far is split
        // again on each pass, so a line cut between two reads is parsed once it is complete.
        while (running.isEmpty() && wait.elapsed() < 15000) {
            process.waitForReadyRead(500);
            output += process.readAllStandardOutput();
            for (const QByteArray& line : output.split('\n'))
                if (line.startsWith("{\"status\""))
                    running = QJsonDocument::fromJson(line).object();
        }
        QCOMPARE(running.value("status").toString(), QStringLiteral("running"));
        // The port asked for, unless another program took it in the meantime and the server
        // moved on, as it says.
        if (running.value("port").toInt() != port) {
            // Standard error is read at this point to find the notice that the server moved to
            // another port.
            const QString moved = QString::fromUtf8(process.readAllStandardError());
            QVERIFY2(moved.contains(QStringLiteral("端口%1已被占用，自动切换到可用端口 %2")
                                        .arg(port)
                                        .arg(running.value("port").toInt())),
                     qPrintable(moved));
            // From here on the port actually bound is used, both for requests and for the stored
            // sync_port.
            port = running.value("port").toInt();
        }
        QCOMPARE(running.value("bind").toString(), QStringLiteral("127.0.0.1"));
        // Only standard output is searched for the secret.
        QVERIFY(!output.contains("serve-key"));  // the secret is not printed

        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(5, 0);
        // The heartbeat sent with the secret set above answers 200, while /api/tables without the
        // key header is refused with 401.
        auto beat = client.Get("/api/heartbeat?user=cli", {{"X-Sync-Key", "serve-key"}});
        QVERIFY(beat);
        QCOMPARE(beat->status, 200);
        QCOMPARE(client.Get("/api/tables")->status, 401);

        // The timer starts just before the signal, so the elapsed time covers only the shutdown.
        QElapsedTimer stop;
        stop.start();
        ::kill(pid_t(process.processId()), signal_number);
        QVERIFY(process.waitForFinished(15000));
        // Well below the 3 seconds after which a stop leaves a stuck serving thread behind.
        QVERIFY2(stop.elapsed() < 2500, qPrintable(QString::number(stop.elapsed())));
        // Both signals must end in a normal exit with code 0, so the CLI handles the signal rather
        // than being killed by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // After the exit, nothing answers on the port.
        QVERIFY(!client.Get("/"));

        // serve wrote these values into village.db in the data folder: the port, the local-only
        // flag as "0", and exactly one start entry and one stop entry in the log.
        const QString db = data.path() + "/village.db";
        QCOMPARE(query_scalar(db, "SELECT value FROM sys_config WHERE key='sync_port'").toString(),
                 QString::number(port));
        QCOMPARE(query_scalar(db, "SELECT value FROM sys_config WHERE key='sync_allow_external'")
                     .toString(),
                 QStringLiteral("0"));
        QCOMPARE(
            query_scalar(db, "SELECT COUNT(*) FROM sys_log WHERE op_type='数据同步' AND op_desc=?",
                         {QStringLiteral("启动局域网同步服务，端口%1，绑定127.0.0.1").arg(port)})
                .toInt(),
            1);
        QCOMPARE(query_scalar(db, "SELECT COUNT(*) FROM sys_log WHERE op_desc='停止局域网同步服务'")
                     .toInt(),
                 1);
    }
};

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TstCliServe)
#include "tst_cli_serve.moc"
