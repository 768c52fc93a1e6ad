#pragma once
// Whole-file migration: adopt the fullest "village.db" of an earlier installation when the
// current database is missing or has no account.

#include <QString>
#include <QStringList>

// `base` itself when no file has that name, else base.1, base.2 …: an earlier backup is never
// overwritten.
QString unused_backup_path(const QString& base);
// Whether a file holds an account. Busy: another connection held it locked past the busy
// timeout (the sync server writing, say), so nothing can be said about it.
enum class AccountPresence { None, Present, Busy };
AccountPresence database_accounts(const QString& path);

// In a namespace: names with a leading underscore are reserved at global scope.
namespace helintong {
// Existing old database files, in search order, duplicates and DB_NAME itself left out.
QStringList _find_old_databases();
// True when the file has no sys_user table or no row in it, and on any error (a file that is
// not a database, a damaged one) except a busy or locked file.
bool _is_database_empty(const QString& path);
// Rows of every table but sys_config, sqlite_sequence and "_"-tables; 0 on any error.
qint64 _count_business_data(const QString& path);
}  // namespace helintong

// The candidate with the strictly largest count, the newest among equals; empty when none
// holds any data.
QString choose_fullest_database(const QStringList& candidates);
// True when it replaced or created DB_NAME. A current database that stays locked is left as it
// is and the migration stops with a message. The replaced file is kept as
// "village.db.empty_backup" (".1", ".2"… when earlier copies exist).
bool migrate_database();
