#pragma once
// The operation log sys_log and the plain-text debug log.

#include <QString>
#include <QStringList>

// Inserts one sys_log row (op_time = now, synced = 0) on a connection of its own. Never throws;
// a failure is printed and the logged operation is not disturbed.
void add_log(const QString& op_user, const QString& op_type, const QString& op_desc,
             const QString& op_module = QString(), const QString& op_ip = QString());
// Appends "[yyyy-MM-dd HH:mm:ss] message" to "debug.log" in the program folder (see
// get_writable_app_dir) and prints it.
void debug_log(const QString& message);
// The same for many messages at once, with one file open (a batch that logs a line per row).
void debug_log_lines(const QStringList& messages);
// Appends "[yyyy-MM-dd HH:mm:ss] message" to "sync_log.txt" in the data folder: the trace of
// the sync client and of household derivation. Failures are ignored.
void write_sync_log(const QString& message);
