/*
 * Copies, checks and replaces whole database files with SQLite's online backup. copy_pages drives
 * a single backup from one open handle to another and retries while the source is busy or locked.
 * snapshot_database copies into a ".copying" file, carries over the source timestamps and renames
 * the file onto the target. check_program_database inspects the header, the integrity, the
 * required tables and the schema version, and opens everything read-only. replace_database_content
 * copies onto the live file and then closes the shared connection, so the next use reopens it on
 * the new content.
 */
#include "core/database_file.h"

#include "core/database.h"
#include "core/sqlite_db.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace {
// Tables without which a file is no database of this program.
const QStringList REQUIRED_TABLES = {QStringLiteral("sys_user"), QStringLiteral("sys_config"),
                                     QStringLiteral("resident")};

std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// The whole of `from` into `to` in one step; a writer holding `from` locked is waited for.
bool copy_pages(sqlite3* to, sqlite3* from, QString* error) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        *error = QString::fromUtf8(sqlite3_errmsg(to));
        return false;
    }
    int rc;
    int busy_rounds = 0;
    // Step -1 asks for all remaining pages at once. A busy or locked result retries after 50 ms,
    // at most 200 times, which waits roughly 10 seconds before the busy code is reported as the
    // error.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++busy_rounds > 200) break;
        sqlite3_sleep(50);
    }
    // Finish runs on every path, so the backup object is released even when the copy stopped
    // early.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

void keep_times(const QString& source, const QString& target) {
    QFile copy(target);
    const QFileInfo info(source);
    // QFile can set file times only on an open file. If opening fails, the copy simply keeps its
    // own times.
    if (!copy.open(QIODevice::ReadWrite)) return;
    copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
}

int user_version(SqliteConnection& conn) {
    return conn.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}
}  // namespace

bool snapshot_database(const QString& source, const QString& target, QString* error) {
    const QString temp = target + QStringLiteral(".copying");
    // A leftover temp file from an earlier attempt is removed so the backup starts from an empty
    // file.
    QFile::remove(temp);
    try {
        if (!QFileInfo(source).isFile())
            throw DbError(QStringLiteral("数据库文件不存在：") + source);
        SqliteConnection from(source, SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        bool copied;
        {
            // This connection is closed at the end of the block, before the timestamps are set and
            // the file is renamed.
            SqliteConnection to(temp);
            copied = copy_pages(to.handle(), from.handle(), error);
        }
        if (!copied) {
            QFile::remove(temp);
            return false;
        }
        keep_times(source, temp);
        std::error_code code;
        // The path goes through UTF-16 so non-ASCII names survive. Until this rename succeeds, the
        // target is untouched.
        std::filesystem::rename(fs_path(temp), fs_path(target), code);
        if (code) {
            QFile::remove(temp);
            *error = QStringLiteral("无法写入 ") + target + QStringLiteral("：") +
                     QString::fromLocal8Bit(code.message().c_str());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        QFile::remove(temp);
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

QString check_program_database(const QString& path, const QString& live) {
    const QFileInfo info(path);
    if (!info.isFile()) return QStringLiteral("文件不存在：") + path;
    if (info.size() == 0) return QStringLiteral("所选文件是空文件，不是数据库备份");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件：") + file.errorString();
    // Every SQLite file starts with this 16-byte header, including its NUL, so other files are
    // rejected before SQLite opens them.
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("所选文件不是数据库备份（不是 SQLite 数据库文件）");
    file.close();
    try {
        SqliteConnection conn(path, SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        // integrity_check yields the single value "ok" when it finds nothing wrong. Otherwise the
        // reported text is shown, cut to 200 characters.
        const QString integrity = conn.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QStringLiteral("ok"))
            return QStringLiteral("备份文件已损坏：") + integrity.left(200);
        QStringList missing;
        for (const QString& table : REQUIRED_TABLES)
            if (!table_exists(conn, table)) missing << table;
        if (!missing.isEmpty())
            return QStringLiteral("所选文件不是本软件的数据库备份（缺少数据表：%1）")
                .arg(missing.join(QStringLiteral("、")));
        // The version check runs only when a live file exists. For example, a backup at
        // user_version 7 is refused against a live file at 6, while a backup at 6 against 7
        // passes.
        if (QFileInfo(live).isFile()) {
            SqliteConnection current(live, SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                                     SqliteConnection::Mode::ReadOnly);
            if (user_version(conn) > user_version(current))
                return QStringLiteral("该备份来自更新版本的软件，当前版本无法使用，请先升级软件");
        }
    } catch (const DbError& e) {
        return QStringLiteral("无法读取数据库备份：") + e.text();
    }
    return QString();
}

bool replace_database_content(const QString& source, const QString& live, QString* error) {
    bool replaced = false;
    try {
        SqliteConnection from(source, SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        SqliteConnection to(live, SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                            SqliteConnection::Mode::ReadWrite);
        replaced = copy_pages(to.handle(), from.handle(), error);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    // Runs whether the copy succeeded, failed or threw, so the shared connection and its caches
    // never keep what they held before the attempt.
    close_db_conn();
    return replaced;
}
