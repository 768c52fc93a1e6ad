#pragma once
// A sync server on 127.0.0.1 over a throw-away data folder and program folder, and a real
// HTTP client for it.
#include "core/database.h"
#include "core/schema.h"
#include "support/test_env.h"
#include "sync/sync_protocol.h"
#include "sync/sync_server.h"

#include <httplib.h>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A free port in a range other tests on this machine are unlikely to use at the same time.
inline int free_test_port() {
    const int base = 20000 + int(QRandomGenerator::global()->bounded(30000));
    return find_available_port(base, 50).value_or(0);
}

struct SyncFixture {
    TestDataDir env;
    QTemporaryDir program_dir;
    SyncServer server;
    int port = 0;
    QString secret;
    QString token;

    SyncFixture() {
        init_db();
        secret = get_sync_secret();
        token = sync_token_for(secret);
        port = free_test_port();
        const SyncStartResult started =
            server.start(QStringLiteral("127.0.0.1"), port, program_dir.path());
        if (!started.ok) qWarning("server did not start: %s", qPrintable(started.error_text));
    }

    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        c->set_connection_timeout(2, 0);
        c->set_read_timeout(10, 0);
        return c;
    }
    httplib::Headers key_headers() const { return {{"X-Sync-Key", secret.toStdString()}}; }
    QString files_dir() const { return program_dir.path() + QStringLiteral("/custom_form_files"); }
};
