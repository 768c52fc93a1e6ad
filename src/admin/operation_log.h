#pragma once
// Reading the operation log sys_log for the page "操作日志" and the command-line tool.

#include <QList>
#include <QString>
#include <QStringList>

// The seven shown columns of a log row, in page order; a missing value is empty.
struct LogRow {
    QString op_time;
    QString op_user;
    QString op_type;
    QString op_desc;
    QString op_module;
    QString op_ip;
    QString source_user;
};

// The page's headers for the fields of LogRow, in the same order.
const QStringList& log_headers();
// The fields of a row in header order.
QStringList log_fields(const LogRow& row);

// How many rows the page shows.
constexpr int LOG_PAGE_ROWS = 200;

// The newest `limit` rows by id, newest first; with `op_type`, only rows of that type. Empty on
// a read failure (printed).
QList<LogRow> recent_logs(int limit = LOG_PAGE_ROWS, const QString& op_type = QString());
