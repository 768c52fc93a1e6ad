#pragma once
// The audit queue pending_data on the master: listing, detail, approval and rejection. The
// "数据审核" page and the bell's badge are thin callers of these functions.
#include "core/op_result.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

struct PendingEntry {
    qint64 id = 0;
    QString table_name;
    QString data_json;
    QString submit_user;
    QString submit_time;
    QString status;
    QString reason;
    QString conflict_info;
    QString action;  // "submit" (also for an empty value) or "delete"
    bool is_delete() const { return action == QLatin1String("delete"); }
};

// "待审核", "已通过", "已拒绝"; anything else as it is.
QString audit_status_text(const QString& status);
// "新增"/"删除" in the list, "新增数据"/"删除请求" in the detail.
QString audit_action_text(const QString& action, bool detail);
// The stored status for a choice of the page's status box ("全部" gives an empty filter).
QString audit_status_for_choice(const QString& choice);

// Rows with STATUS (every row for an empty STATUS), newest first. Empty on error (printed).
QList<PendingEntry> list_pending_entries(const QString& status);
std::optional<PendingEntry> load_pending_entry(qint64 id);
// Rows waiting for review: the bell's badge. 0 on error.
int count_pending_audit();

struct AuditField {
    QString key;
    QString label;
    QString value;  // NULL shown as empty
};
// The record of an entry in stored key order, labelled from the module registry; a data_json
// that is no JSON object becomes one field "原始数据".
QList<AuditField> pending_detail_fields(const PendingEntry& entry);

// In a namespace: names with a leading underscore are reserved at global scope.
namespace helintong {
// Applies one waiting entry to its table in one transaction.
OpResult _do_approve_single(qint64 pid, const QString& op_user = QString());
// Marks one waiting entry rejected with REASON; false when nothing was written.
bool _do_reject_single(qint64 pid, const QString& reason, const QString& op_user = QString());
}  // namespace helintong

// The result text of a batch approval.
QString batch_approve_summary(int succeeded, const QList<std::pair<qint64, QString>>& failures);
