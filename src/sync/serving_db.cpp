/*
 * Keeps, per thread, a SQLite connection and the sync credentials read through it.
 * serving_connection reopens when the configured path changes or the file's device and inode no
 * longer match. serving_credentials uses SQLite's data_version on that connection to read the
 * secret again only after another connection has committed.
 */
#include "sync/serving_db.h"

#include "core/database.h"
#include "core/paths.h"
#include "sync/sync_protocol.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <memory>

namespace {
struct ServingState {
    std::unique_ptr<SqliteConnection> conn;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    SyncCredentials credentials;
    long long data_version = -1;  // of the credentials; -1: not read yet
};

ServingState& state() {
    // thread_local gives each serving thread its own connection and its own cached credentials.
    thread_local ServingState serving;
    return serving;
}

long long data_version(SqliteConnection& conn) {
    sqlite3_stmt* stmt = nullptr;
    long long version = -1;
    if (sqlite3_prepare_v2(conn.handle(), "PRAGMA data_version", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}
}  // namespace

SqliteConnection& serving_connection() {
    ServingState& s = state();
    const QString path = DB_NAME();
    struct stat info {};
    const bool exists = ::stat(path.toLocal8Bit().constData(), &info) == 0;
    // A missing file forces a reopen on every call, because exists stays false.
    if (!s.conn || s.path != path || !exists || info.st_dev != s.device ||
        info.st_ino != s.inode) {
        s.conn.reset();
        // The credentials belong to the old connection, so they are marked unread.
        s.data_version = -1;
        s.conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        s.path = path;
        // stat runs again after open_db, so the identity recorded is that of the file actually
        // opened.
        if (::stat(path.toLocal8Bit().constData(), &info) == 0) {
            s.device = info.st_dev;
            s.inode = info.st_ino;
        }
    }
    return *s.conn;
}

const SyncCredentials& serving_credentials() {
    SqliteConnection& conn = serving_connection();
    ServingState& s = state();
    const long long version = data_version(conn);
    // Also reads again when the version is unknown or the cached key is empty. An empty key
    // therefore never stays cached.
    if (version != s.data_version || version < 0 || s.credentials.key.isEmpty()) {
        QString secret = stored_sync_secret(conn);
        // get_sync_secret makes and stores one when there is none yet.
        if (secret.isEmpty()) secret = get_sync_secret();
        s.credentials.key = secret.toUtf8();
        // An empty secret gives an empty token as well.
        s.credentials.token = secret.isEmpty() ? QByteArray() : sync_token_for(secret).toLatin1();
        s.data_version = version;
    }
    return s.credentials;
}
