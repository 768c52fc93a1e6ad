#pragma once
// The administrator's database backup and restore: a consistent copy of the live database to a
// file of the user's choice, and back. The page asks for the file and shows the message.

#include "core/ui_message.h"

#include <QDateTime>
#include <QString>

// "village_backup_" + yyyyMMdd_HHmmss + ".db"
QString database_backup_default_name(const QDateTime& now);
inline const QString DATABASE_FILE_FILTER = QStringLiteral("数据库文件 (*.db)");

struct DatabaseCopyResult {
    bool ok = false;
    QString safety_copy;  // restore: the copy of the database as it was before
    UiMessage message;    // "成功" or "失败" with the error
};

// Copies the live database to `target` (log row "数据备份").
DatabaseCopyResult backup_database(const QString& target);

// Checks that `source` is a database of this program, keeps a copy of the current database in
// the data folder ("village.db.before_restore_" + stamp), then puts the backup's content in
// place (log row "数据恢复", written into the restored database). A file that fails the check
// changes nothing.
DatabaseCopyResult restore_database(const QString& source);
