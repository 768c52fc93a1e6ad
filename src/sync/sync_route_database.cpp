// GET /db: a consistent copy of the whole database file.
#include "core/paths.h"
#include "core/sqlite_db.h"
#include "sync/sync_routes.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace {
// A consistent copy of the live database: SQLite's backup API takes a read lock for the whole
// copy, so a writer on another thread can never leave half of its pages in it.
std::optional<QByteArray> database_snapshot(QString* error) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("无法创建临时文件夹");
        return std::nullopt;
    }
    const QString copy_path = dir.filePath(QStringLiteral("village.db"));
    SqliteConnection source(DB_NAME(), SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                            SqliteConnection::Mode::ReadOnly);
    {
        SqliteConnection target(copy_path);
        sqlite3_backup* backup =
            sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!backup) {
            *error = target.error_text();
            return std::nullopt;
        }
        int rc;
        int busy_rounds = 0;
        while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy_rounds > 100) break;
            sqlite3_sleep(50);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errstr(rc));
            return std::nullopt;
        }
    }
    QFile file(copy_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}
}  // namespace

// Failures are bodiless answers, as the peers of this route expect.
SyncResponse route_database_copy(const SyncCall&) {
    SyncResponse response;
    if (!QFileInfo(DB_NAME()).isFile()) {
        response.status = 404;
        return response;
    }
    try {
        QString error;
        const auto bytes = database_snapshot(&error);
        if (!bytes) {
            sync_console(QStringLiteral("数据库复制失败: ") + error);
            response.status = 500;
            return response;
        }
        response.content_type = "application/octet-stream";
        response.headers = {{"Content-Disposition", "attachment; filename=\"village.db\""}};
        response.body.assign(bytes->constData(), size_t(bytes->size()));
    } catch (const std::exception& e) {
        sync_console(QStringLiteral("数据库复制失败: ") + QString::fromUtf8(e.what()));
        response = SyncResponse();
        response.status = 500;
    }
    return response;
}
