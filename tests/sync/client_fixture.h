#pragma once
// A master (the real sync server on 127.0.0.1 over the test's data folder) and a sub-account
// PC's database in a second file, with a sync client between them.
#include "core/database_file.h"
#include "core/paths.h"
#include "sync/sync_client.h"
#include "sync_fixture.h"

struct MasterAndClient {
    SyncFixture master;
    QTemporaryDir client_dir;
    QString client_db;

    MasterAndClient() {
        client_db = client_dir.filePath(QStringLiteral("village.db"));
        QString error;
        if (!snapshot_database(DB_NAME(), client_db, &error))
            qWarning("client database not made: %s", qPrintable(error));
        exec_sql(client_db, QStringLiteral("UPDATE sys_log SET synced = 1"));
    }

    MasterEndpoint endpoint(const QString& token = QString()) const {
        MasterEndpoint at;
        at.ip = QStringLiteral("127.0.0.1");
        at.port = master.server.port();
        at.token = token.isEmpty() ? master.token : token;
        at.user = QStringLiteral("clerk");
        at.db_path = client_db;
        return at;
    }
    SyncClient client() const { return SyncClient(endpoint()); }

    // On the master's database.
    void on_master(const QString& sql) const { exec_sql(DB_NAME(), sql); }
    void on_client(const QString& sql) const { exec_sql(client_db, sql); }
    QString master_value(const QString& sql) const { return query_scalar(DB_NAME(), sql).toString(); }
    QString client_value(const QString& sql) const { return query_scalar(client_db, sql).toString(); }
    int client_count(const QString& sql) const { return query_scalar(client_db, sql).toInt(); }
    int master_count(const QString& sql) const { return query_scalar(DB_NAME(), sql).toInt(); }

    // The master goes away and comes back on another port (the client is told the new one).
    void stop_master() { master.server.stop(); }
    void restart_master() {
        master.server.start(QStringLiteral("127.0.0.1"), 0, master.program_dir.path());
    }
};
