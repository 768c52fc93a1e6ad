/*
 * Finds village.db files of earlier installations, picks the one with the most business rows, and
 * copies it over the current database when that one is missing or holds no account.
 * migrate_database drives the steps in order: _find_old_databases lists candidates,
 * choose_fullest_database ranks them through _count_business_data, database_accounts decides
 * whether the current file may be replaced, and copy_file_safely backs it up under
 * unused_backup_path before overwriting it. Inspection opens every database read-only; only the
 * copies write.
 */
#include "core/migration.h"

#include "core/console.h"
#include "core/paths.h"
#include "core/sqlite_db.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
const QString DB_FILE = QStringLiteral("village.db");

void print(const QString& message) {
    console_print(QStringLiteral("[数据库迁移] ") + message);
}

// Key for telling whether two paths name one file: the link-resolved canonical path, or the
// cleaned absolute path when the file does not exist and canonicalFilePath returns empty.
QString identity(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Copies src to dst through a temporary file beside dst and a rename, so that dst is either
// the old file or a complete copy, never half written. Timestamps of src are kept.
bool copy_file_safely(const QString& src, const QString& dst) {
    // A ".copying" file left by an interrupted run is removed first, because QFile::copy fails
    // when its target already exists.
    const QString tmp = dst + QStringLiteral(".copying");
    QFile::remove(tmp);
    if (!QFile::copy(src, tmp)) {
        print(QStringLiteral("复制失败: %1 -> %2").arg(src, dst));
        return false;
    }
    QFile copy(tmp);
    const QFileInfo source(src);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
        copy.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
        copy.close();
    }
    // Owner read and write are added so that a read-only source does not yield a read-only
    // database; a failed timestamp step above is not treated as an error.
    copy.setPermissions(copy.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename fails when its target exists, so dst is removed first; between the remove and
    // the rename dst does not exist.
    if (QFileInfo::exists(dst) && !QFile::remove(dst)) {
        QFile::remove(tmp);
        print(QStringLiteral("无法替换: ") + dst);
        return false;
    }
    if (!QFile::rename(tmp, dst)) {
        QFile::remove(tmp);
        print(QStringLiteral("复制失败: %1 -> %2").arg(src, dst));
        return false;
    }
    return true;
}

}  // namespace

// Example: when "village.db.empty_backup" and "village.db.empty_backup.1" exist, the loop stops at
// n = 2 and returns "village.db.empty_backup.2".
QString unused_backup_path(const QString& base) {
    QString path = base;
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = base + QLatin1Char('.') + QString::number(n);
    return path;
}

QStringList helintong::_find_old_databases() {
    QStringList dirs;
    const QString app_dir = QDir::cleanPath(get_app_dir());
    dirs << app_dir;
    // For a folder at the file-system root its parent is itself, and the check keeps it from being
    // listed twice.
    const QString parent = QFileInfo(app_dir).absolutePath();
    if (parent != app_dir) dirs << parent;
    // A data folder chosen on the command line is the administrator's explicit choice: the
    // installations under the application-data folder are not searched for it.
    if (!has_data_dir_override()) {
        const QString appdata = app_data_dir();
        dirs << appdata << appdata + QStringLiteral("/禾邻通");
        const QDir appdata_dir(appdata);
        for (const QString& sub : appdata_dir.entryList(
                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
            dirs << appdata_dir.filePath(sub);
    }
    // The Windows program-files and drive-root candidates do not exist on this platform.

    const QString current = identity(DB_NAME());
    // seen holds identities so that a file reached through two folders counts once; appdata/禾邻通,
    // for instance, is listed directly and again among the subfolders.
    QStringList seen;
    QStringList result;
    for (const QString& dir : dirs) {
        const QString path = QDir(dir).filePath(DB_FILE);
        if (!QFileInfo(path).isFile()) continue;
        const QString id = identity(path);
        if (id == current || seen.contains(id)) continue;
        seen << id;
        result << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return result;
}

AccountPresence database_accounts(const QString& path) {
    try {
        // SQLite retries a locked file for the whole busy timeout before it gives up.
        SqliteConnection conn(path, SqliteConnection::DEFAULT_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        if (!table_exists(conn, QStringLiteral("sys_user"))) return AccountPresence::None;
        return conn.query_one(QStringLiteral("SELECT 1 FROM sys_user LIMIT 1"))
                   ? AccountPresence::Present
                   : AccountPresence::None;
    } catch (const DbError& e) {
        // Only a busy or locked error yields Busy; any other database error, including a file that
        // is not a database, counts as None, so such a current file may be replaced.
        return e.is_busy() ? AccountPresence::Busy : AccountPresence::None;
    } catch (const std::exception&) {
        return AccountPresence::None;
    }
}

bool helintong::_is_database_empty(const QString& path) {
    return database_accounts(path) == AccountPresence::None;
}

qint64 helintong::_count_business_data(const QString& path) {
    try {
        SqliteConnection conn(path, SqliteConnection::DEFAULT_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        qint64 total = 0;
        for (const DbRow& row :
             conn.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
            const QString table = row.text(0);
            if (table == QStringLiteral("sys_config") ||
                table == QStringLiteral("sqlite_sequence") || table.startsWith(QLatin1Char('_')))
                continue;
            // A table whose count fails adds nothing and is skipped, so one damaged table does not
            // zero the whole total.
            try {
                total +=
                    conn.scalar(
                            QStringLiteral("SELECT COUNT(*) FROM %1").arg(quote_identifier(table)))
                        .toLongLong();
            } catch (const std::exception&) {
            }
        }
        return total;
    } catch (const std::exception&) {
        return 0;
    }
}

QString choose_fullest_database(const QStringList& candidates) {
    QStringList sorted = candidates;
    // Newest first, and stable so equal times keep search order; since the loop replaces only on a
    // strictly larger count, a tie goes to the newer file. Example: counts 10 (newer), 10 (older),
    // 3 give the newer file. A candidate with 0 rows is never chosen because best_count starts at
    // 0.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).lastModified() > QFileInfo(b).lastModified();
    });
    QString best;
    qint64 best_count = 0;
    for (const QString& path : sorted) {
        const qint64 count = helintong::_count_business_data(path);
        print(QStringLiteral("候选: %1 (%2 条数据)").arg(path).arg(count));
        if (count > best_count) {
            best = path;
            best_count = count;
        }
    }
    return best;
}

bool migrate_database() {
    const QStringList candidates = helintong::_find_old_databases();
    print(QStringLiteral("旧数据库候选: ") +
          (candidates.isEmpty() ? QStringLiteral("无") : candidates.join(QStringLiteral(", "))));
    const QString old_db = choose_fullest_database(candidates);
    if (old_db.isEmpty()) {
        print(QStringLiteral("没有需要迁移的旧数据"));
        return false;
    }
    const QString current = DB_NAME();
    print(QStringLiteral("选中: ") + old_db);
    if (!QFileInfo::exists(current)) {
        QDir().mkpath(QFileInfo(current).absolutePath());
        if (!copy_file_safely(old_db, current)) return false;
        print(QStringLiteral("当前数据库不存在，已复制旧数据库"));
        return true;
    }
    switch (database_accounts(current)) {
        case AccountPresence::Busy:
            print(
                QStringLiteral("当前数据库正被其他程序使用（已锁定），无法确认其中是否有账号，"
                               "已停止迁移，当前数据库保持不变。请关闭其他使用该数据库的程序"
                               "（如同步服务）后重新启动。"));
            return false;
        case AccountPresence::Present:
            print(QStringLiteral("当前数据库已有账号，不做替换"));
            return false;
        case AccountPresence::None:
            break;
    }
    // The backup comes first, and a failed backup stops the migration before the current file is
    // touched.
    const QString backup = unused_backup_path(current + QStringLiteral(".empty_backup"));
    if (!copy_file_safely(current, backup)) return false;
    if (!copy_file_safely(old_db, current)) return false;
    print(QStringLiteral("当前数据库没有账号，已备份到 %1 并替换为旧数据库").arg(backup));
    return true;
}
