/*
 * Reads sys_log rows into LogRow values and supplies the column headers and field order used to
 * show them.
 */
#include "admin/operation_log.h"

#include "core/console.h"
#include "core/database.h"

const QStringList& log_headers() {
    static const QStringList headers = {QStringLiteral("操作时间"),  QStringLiteral("操作人"),
                                        QStringLiteral("操作类型"),  QStringLiteral("操作描述"),
                                        QStringLiteral("操作模块"),  QStringLiteral("IP地址"),
                                        QStringLiteral("来源子账号")};
    return headers;
}

// Must list the fields in the same order as log_headers, because the page pairs each header with
// the field at the same index.
QStringList log_fields(const LogRow& row) {
    return {row.op_time,   row.op_user, row.op_type,    row.op_desc,
            row.op_module, row.op_ip,   row.source_user};
}

QList<LogRow> recent_logs(int limit, const QString& op_type) {
    QList<LogRow> rows;
    try {
        auto conn = open_db();
        // The trailing space lets the optional WHERE clause and the ORDER BY be appended directly.
        const QString columns = QStringLiteral(
            "SELECT op_time, op_user, op_type, op_desc, op_module, op_ip, source_user "
            "FROM sys_log ");
        const QString order = QStringLiteral("ORDER BY id DESC LIMIT ?");
        // An empty op_type reads every type; the limit is bound as a parameter in both queries.
        const DbRows found = op_type.isEmpty()
                                 ? conn->query(columns + order, {limit})
                                 : conn->query(columns + QStringLiteral("WHERE op_type=? ") + order,
                                               {op_type, limit});
        rows.reserve(found.size());
        for (const DbRow& row : found)
            rows << LogRow{row.text(0), row.text(1), row.text(2), row.text(3),
                           row.text(4), row.text(5), row.text(6)};
    } catch (const std::exception& e) {
        // The error is printed, and when the query itself fails an empty list is returned.
        console_print(QStringLiteral("[操作日志] 读取失败: ") + QString::fromUtf8(e.what()));
    }
    return rows;
}
