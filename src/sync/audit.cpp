/*
 * Reads and applies the master's pending_data audit queue. Every reader selects the same nine
 * columns through SELECT_ENTRY and maps each row with entry_from. Approval re-reads the entry
 * inside a transaction and checks that it is still pending and that its table accepts sync
 * submissions. It then deletes from or inserts into that table and marks the entry approved before
 * committing, and the log line is written only after that commit. Rejection is a single
 * conditional UPDATE. Read errors are printed and turned into empty results instead of being
 * thrown.
 */
#include "sync/audit.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "sync/sync_protocol.h"
#include "sync/sync_values.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// entry_from reads these columns by index 0 to 8, so the order here and the indices there must
// change together.
const QString SELECT_ENTRY = QStringLiteral(
    "SELECT id, table_name, data_json, submit_user, submit_time, status, reason, conflict_info, "
    "action FROM pending_data");

PendingEntry entry_from(const DbRow& row) {
    PendingEntry entry;
    entry.id = row[0].toLongLong();
    entry.table_name = row.text(1);
    entry.data_json = row.text(2);
    entry.submit_user = row.text(3);
    entry.submit_time = row.text(4);
    entry.status = row.text(5);
    entry.reason = row.text(6);
    entry.conflict_info = row.text(7);
    // An empty action counts as a submission, so is_delete() is true only for an explicit
    // "delete".
    entry.action = row.text(8).isEmpty() ? QStringLiteral("submit") : row.text(8);
    return entry;
}

QString user_or_current(const QString& op_user) {
    // An empty operator name falls back to the current user for the log entry.
    return op_user.isEmpty() ? CURRENT_USER.get() : op_user;
}

bool plain_identifier(const QString& name) {
    // Accepts ASCII letters, digits and underscores, not starting with a digit. For example
    // "resident_2" passes while "2x" and "a-b" fail, and a failing table gets no column list and
    // is never named in SQL.
    static const QRegularExpression identifier(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return identifier.match(name).hasMatch();
}
}  // namespace

QString audit_status_text(const QString& status) {
    if (status == QLatin1String("pending")) return QStringLiteral("待审核");
    if (status == QLatin1String("approved")) return QStringLiteral("已通过");
    if (status == QLatin1String("rejected")) return QStringLiteral("已拒绝");
    // Unknown statuses are shown unchanged.
    return status;
}

QString audit_action_text(const QString& action, bool detail) {
    if (action == QLatin1String("delete"))
        return detail ? QStringLiteral("删除请求") : QStringLiteral("删除");
    // Any action other than "delete", including an empty one, reads as an addition.
    return detail ? QStringLiteral("新增数据") : QStringLiteral("新增");
}

QString audit_status_for_choice(const QString& choice) {
    if (choice == QStringLiteral("待审核")) return QStringLiteral("pending");
    if (choice == QStringLiteral("已通过")) return QStringLiteral("approved");
    if (choice == QStringLiteral("已拒绝")) return QStringLiteral("rejected");
    // "全部" and any other unknown choice map to an empty string, which list_pending_entries treats
    // as no filter.
    return QString();
}

QList<PendingEntry> list_pending_entries(const QString& status) {
    QList<PendingEntry> entries;
    try {
        auto conn = open_db();
        const DbRows rows =
            status.isEmpty()
                ? conn->query(SELECT_ENTRY + QStringLiteral(" ORDER BY id DESC"))
                : conn->query(SELECT_ENTRY + QStringLiteral(" WHERE status=? ORDER BY id DESC"),
                              {status});
        for (const DbRow& row : rows) entries << entry_from(row);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[数据审核] 读取失败: ") + QString::fromUtf8(e.what()));
    }
    return entries;
}

std::optional<PendingEntry> load_pending_entry(qint64 id) {
    try {
        auto conn = open_db();
        // A missing row and a read error both give nullopt.
        if (const auto row = conn->query_one(SELECT_ENTRY + QStringLiteral(" WHERE id=?"), {id}))
            return entry_from(*row);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[数据审核] 读取失败: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

int count_pending_audit() {
    try {
        auto conn = open_db();
        return conn
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM pending_data WHERE status='pending'"))
            .toInt();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[数据审核] 计数失败: ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

QList<AuditField> pending_detail_fields(const PendingEntry& entry) {
    QList<AuditField> fields;
    const auto parsed = json_loads(entry.data_json);
    // JSON that fails to parse, or parses to something other than an object (an array, a number),
    // is shown raw as a single field.
    if (!parsed || !parsed->is_object()) {
        fields << AuditField{QStringLiteral("原始数据"), QStringLiteral("原始数据"),
                             entry.data_json};
        return fields;
    }
    // These fixed labels for the system columns are never overwritten by a registry label for the
    // same column.
    QHash<QString, QString> labels = {{"id", "记录ID"},
                                      {"owner", "所属用户"},
                                      {"sync_stamp", "同步时间戳"},
                                      {"created_at", "创建时间"},
                                      {"updated_at", "更新时间"}};
    for (const ModuleEntry& module : MODULES) {
        if (module.table != entry.table_name) continue;
        for (const ModuleColumn& column : module.columns)
            if (!labels.contains(column.column)) labels.insert(column.column, column.label);
        break;  // the first entry of the table names its columns
    }
    // Keys keep their stored order because json is the ordered variant. A key with no label is
    // shown under its own name.
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        const QString key = from_std(it.key());
        fields << AuditField{key, labels.value(key, key), json_display_text(it.value())};
    }
    return fields;
}

OpResult helintong::_do_approve_single(qint64 pid, const QString& op_user) {
    QString log_text;
    OpResult result;
    try {
        // The long busy timeout lets approval wait for a database locked by another writer instead
        // of failing at once.
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        DbTransaction transaction(*conn);
        // The entry is re-read here rather than taken from the caller's list, so a row approved or
        // rejected since the list was loaded fails the pending check.
        const auto row = conn->query_one(SELECT_ENTRY + QStringLiteral(" WHERE id=?"), {pid});
        if (!row) return {false, QStringLiteral("数据不存在")};
        const PendingEntry entry = entry_from(*row);
        if (entry.status != QLatin1String("pending"))
            return {false, QStringLiteral("只能审核待审核状态的数据")};
        const QString& table = entry.table_name;
        // Entries may have been planted or edited by a peer: only registers and form tables.
        if (!is_sync_submit_table(table))
            return {false, QStringLiteral("不允许审核写入该表：%1").arg(table)};
        const auto parsed = json_loads(entry.data_json);
        // Bad JSON becomes an empty object: a delete then fails for lack of an id, and an insert
        // for lack of fields.
        const json record = parsed && parsed->is_object() ? *parsed : json::object();
        // Only a table that exists is named in SQL, and only its own columns.
        const QStringList columns =
            plain_identifier(table) ? table_columns(*conn, table) : QStringList();

        if (entry.is_delete()) {
            const auto id = record.find("id");
            // A delete request without an id, or with a blank one, is refused before anything is
            // written.
            if (id == record.end() || json_blank(*id))
                return {false, QStringLiteral("删除请求数据中缺少记录ID")};
            const QString record_id = json_display_text(*id);
            if (columns.isEmpty()) throw DbError(QStringLiteral("表不存在: ") + table);
            // The table name is quoted as an identifier and the id is bound as a parameter.
            conn->exec(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(quote_identifier(table)),
                       {json_to_db_value(*id)});
            conn->exec(QStringLiteral("UPDATE pending_data SET status='approved' WHERE id=?"),
                       {pid});
            transaction.commit();
            log_text = QStringLiteral("审核通过删除请求 #%1，表：%2，记录ID：%3")
                           .arg(pid)
                           .arg(table, record_id);
            result = {true,
                      QStringLiteral("删除审核通过，记录ID=%1已从%2删除").arg(record_id, table)};
        } else {
            QStringList insert_columns;
            QVariantList params;
            for (auto it = record.begin(); it != record.end(); ++it) {
                const QString key = from_std(it.key());
                // The submitter's id, owner and sync_stamp are never copied, and keys that are not
                // columns of the table are dropped. For example {"id":5,"name":"x","foo":1} on a
                // table with id, name and owner inserts name, then owner.
                if (key == QLatin1String("id") || key == QLatin1String("owner") ||
                    key == QLatin1String("sync_stamp") || !columns.contains(key))
                    continue;
                insert_columns << key;
                params << json_to_db_value(it.value());
            }
            // This check runs before owner and sync_stamp are added, so a record holding only
            // system or unknown keys is refused.
            if (insert_columns.isEmpty())
                return {false,
                        QStringLiteral("审核数据中没有可插入的有效字段（表：%1）").arg(table)};
            if (columns.contains(QStringLiteral("owner"))) {
                insert_columns << QStringLiteral("owner");
                // The owner is the submitting user, not the approver.
                params << entry.submit_user;
            }
            if (columns.contains(QStringLiteral("sync_stamp"))) {
                insert_columns << QStringLiteral("sync_stamp");
                // The stamp is the one get_sync_stamp gives at approval time, not the submitter's.
                params << get_sync_stamp();
            }
            QStringList quoted, marks;
            for (const QString& column : insert_columns) {
                quoted << quote_identifier(column);
                marks << QStringLiteral("?");
            }
            conn->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quote_identifier(table), quoted.join(QStringLiteral(", ")),
                                marks.join(QStringLiteral(", "))),
                       params);
            conn->exec(QStringLiteral("UPDATE pending_data SET status='approved' WHERE id=?"),
                       {pid});
            transaction.commit();
            log_text = QStringLiteral("审核通过 #%1，表：%2，插入字段：%3")
                           .arg(pid)
                           .arg(table, insert_columns.join(QLatin1Char(',')));
            result = {true, QStringLiteral("数据已审核通过并加入数据库")};
        }
    } catch (const std::exception& e) {
        // Any exception, a missing table included, becomes a failed result carrying the error
        // text, and no log line is written.
        return {false, QString::fromUtf8(e.what())};
    }
    // Reached only after a commit, since every failure path returns earlier.
    add_log(user_or_current(op_user), QStringLiteral("数据审核"), log_text);
    return result;
}

bool helintong::_do_reject_single(qint64 pid, const QString& reason, const QString& op_user) {
    try {
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        // The status condition makes this a no-op for an entry that is no longer pending, so an
        // approved entry cannot be rejected afterwards.
        conn->exec(QStringLiteral("UPDATE pending_data SET status='rejected', reason=? "
                                  "WHERE id=? AND status='pending'"),
                   {reason, pid});
        // When no row changed, the result is false and nothing is logged.
        if (conn->changes() == 0) return false;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[数据审核] 拒绝失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
    add_log(user_or_current(op_user), QStringLiteral("数据审核"),
            QStringLiteral("拒绝 #%1，原因：%2").arg(pid).arg(reason));
    return true;
}

QString batch_approve_summary(int succeeded, const QList<std::pair<qint64, QString>>& failures) {
    QString text =
        QStringLiteral("批量审核完成：成功 %1 条，失败 %2 条").arg(succeeded).arg(failures.size());
    if (failures.isEmpty()) return text;
    text += QStringLiteral("\n\n失败详情：\n");
    QStringList lines;
    // Lists at most the first 10 failures. For example 13 failures give 10 lines plus a final line
    // counting the remaining 3.
    for (int i = 0; i < failures.size() && i < 10; ++i)
        lines << QStringLiteral("#%1: %2").arg(failures[i].first).arg(failures[i].second);
    text += lines.join(QLatin1Char('\n'));
    if (failures.size() > 10) text += QStringLiteral("\n... 还有 %1 条").arg(failures.size() - 10);
    return text;
}
