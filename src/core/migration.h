#pragma once
// Whole-file migration: adopt the fullest "village.db" of an earlier installation when the
// current database is missing or has no account.

#include <QString>
#include <QStringList>

// Existing old database files, in search order, duplicates and DB_NAME itself left out.
QStringList _find_old_databases();
// True when the file has no sys_user table or no row in it, and on any error.
bool _is_database_empty(const QString& path);
// Rows of every table but sys_config, sqlite_sequence and "_"-tables; 0 on any error.
qint64 _count_business_data(const QString& path);
// The candidate with the strictly largest count, the newest among equals; empty when none
// holds any data.
QString choose_fullest_database(const QStringList& candidates);
// True when it replaced or created DB_NAME.
bool migrate_database();
