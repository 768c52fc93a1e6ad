/*
 * Writes three kinds of log: rows of the sys_log table through add_log, and timestamped text lines
 * appended to debug.log in the program folder or sync_log.txt in the data folder. Every text line
 * gets the same "[stamp] " prefix from stamped, and every file append goes through append_line,
 * whose one static mutex serialises appends from all threads to either file.
 */
#include "core/logs.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"
#include "core/paths.h"

#include <QFile>
#include <QMutex>

void add_log(const QString& op_user, const QString& op_type, const QString& op_desc,
             const QString& op_module, const QString& op_ip) {
    try {
        auto conn = open_db();
        // The two trailing literals mark the row as not yet synced with an empty source_user; only
        // the stamp and the five caller values are bound.
        conn->exec(QStringLiteral("INSERT INTO sys_log (op_time, op_user, op_type, op_desc, "
                                  "op_module, op_ip, synced, source_user) "
                                  "VALUES (?, ?, ?, ?, ?, ?, 0, '')"),
                   {get_sync_stamp(), op_user, op_type, op_desc, op_module, op_ip});
    } catch (const std::exception& e) {
        console_print(QStringLiteral("日志写入失败: ") + QString::fromUtf8(e.what()));
    }
}

namespace {
QString stamped(const QString& message) {
    return QLatin1Char('[') + get_sync_stamp() + QStringLiteral("] ") + message;
}

void append_line(const QString& path, const QString& line) {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) file.write((line + '\n').toUtf8());
}
}  // namespace

void debug_log(const QString& message) {
    const QString line = stamped(message);
    console_print(line);
    append_line(get_writable_app_dir() + QStringLiteral("/debug.log"), line);
}

void debug_log_lines(const QStringList& messages) {
    if (messages.isEmpty()) return;
    QString text;
    for (const QString& message : messages) text += stamped(message) + QLatin1Char('\n');
    // The final newline is chopped because append_line adds one, so a batch ends in the file
    // exactly like a single debug_log line.
    text.chop(1);
    console_print(text);
    append_line(get_writable_app_dir() + QStringLiteral("/debug.log"), text);
}

void write_sync_log(const QString& message) {
    append_line(DB_DIR() + QStringLiteral("/sync_log.txt"), stamped(message));
}
