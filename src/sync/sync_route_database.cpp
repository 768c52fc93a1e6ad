// GET /db: a consistent copy of the whole database file.
#include "core/database_file.h"
#include "core/paths.h"
#include "sync/sync_routes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace {
// A consistent copy of the live database (see snapshot_database), read into memory.
std::optional<QByteArray> database_snapshot(QString* error) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("无法创建临时文件夹");
        return std::nullopt;
    }
    const QString copy_path = dir.filePath(QStringLiteral("village.db"));
    if (!snapshot_database(DB_NAME(), copy_path, error)) return std::nullopt;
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
