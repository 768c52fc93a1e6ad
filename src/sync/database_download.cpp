/*
 * Fetches the master's whole database over HTTP and swaps it into the live file, stopping at the
 * first failure with a text for the clerk in error. The steps run in a fixed order: request, size
 * check, write to a temporary file in the writable folder, check it against LIVE, back up LIVE
 * when it exists, replace its content. Once the temporary has been written, every path out of the
 * function removes it.
 */
#include "sync/database_download.h"

#include "core/clock.h"
#include "core/current_user.h"
#include "core/database_file.h"
#include "core/logs.h"
#include "core/paths.h"
#include "sync/http_client.h"
#include "sync/sync_client.h"
#include "sync/sync_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Anything shorter cannot be a database (its header alone is 100 bytes).
constexpr qint64 SMALLEST_DATABASE = 100;
}  // namespace

DatabaseDownload download_master_database(const QString& ip, int port, const QString& token,
                                          const QString& live,
                                          const std::function<void(const QString&)>& status) {
    DatabaseDownload out;
    if (status) status(QStringLiteral("正在下载数据库..."));
    MasterEndpoint master;
    master.ip = ip;
    master.port = port;
    const HttpResponse response =
        sync_http_request(QStringLiteral("GET"), master.url(QStringLiteral("/db")), {},
                          {{QByteArrayLiteral("X-Auth-Token"), token.toUtf8()}},
                          SYNC_REQUEST_TIMEOUT_MS);
    // Any non-empty text from sync_failure_text ends the download before the body is looked at.
    out.error = sync_failure_text(response);
    if (!out.error.isEmpty()) return out;
    // A body of 99 bytes or fewer is turned away here without touching the disk.
    if (response.body.size() < SMALLEST_DATABASE) {
        out.error = QStringLiteral("下载的数据为空或无效");
        return out;
    }
    // Sync temporaries go where the program may write (the data folder for an installed copy).
    const QDir folder(get_writable_app_dir());
    const QString temp = folder.filePath(QStringLiteral("sync_download_temp.db"));
    QFile::remove(temp);
    {
        QFile file(temp);
        // A short write counts as a failure: every byte of the body must be written and the flush
        // must succeed.
        if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() ||
            !file.flush()) {
            out.error = QStringLiteral("无法写入临时文件：") + file.errorString();
            file.remove();
            return out;
        }
    }
    // The download is checked before LIVE is backed up or replaced, so a bad file leaves the local
    // data as it was.
    const QString problem = check_program_database(temp, live);
    if (!problem.isEmpty()) {
        QFile::remove(temp);
        out.error = QStringLiteral("下载的文件不是有效的数据库文件（%1）").arg(problem);
        return out;
    }
    // Without a live file there is nothing to back up, and backup_path stays empty.
    if (QFileInfo(live).isFile()) {
        out.backup_path = folder.filePath(
            QStringLiteral("backup_before_sync_%1.db")
                .arg(now_local().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
        QString error;
        if (!snapshot_database(live, out.backup_path, &error)) {
            QFile::remove(temp);
            out.error = QStringLiteral("备份当前数据库失败：") + error;
            // Cleared so the caller is never shown the path of a backup that failed.
            out.backup_path.clear();
            return out;
        }
    }
    QString error;
    const bool replaced = replace_database_content(temp, live, &error);
    // The temporary goes whether or not the replacement worked.
    QFile::remove(temp);
    if (!replaced) {
        out.error = QStringLiteral("替换数据库失败：") + error;
        return out;
    }
    out.ok = true;
    out.bytes = response.body.size();
    add_log(CURRENT_USER.get(), QStringLiteral("数据同步"),
            QStringLiteral("从%1:%2同步数据库成功，%3字节").arg(ip).arg(port).arg(out.bytes));
    return out;
}
