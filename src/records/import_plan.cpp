/*
 * Decides, from a file's header row, which cells feed which table columns, in two steps.
 * match_import_header maps each trimmed header to a key through the page's labels. It sorts the
 * cells into real columns, custom columns and skipped headers. fit_import_plan then takes the
 * table's declared types, drops real columns the table lacks, and sets read_back. Each decision
 * worth telling goes to log_lines or skipped.
 */
#include "records/import_plan.h"

#include "core/column_kinds.h"
#include "core/sqlite_db.h"
#include "records/column_layout.h"

#include <QSet>

namespace {

const QString LOG_PREFIX = QStringLiteral("[批量导入] ");
const QString HIDDEN = QStringLiteral("已隐藏");
const QString NOT_A_FIELD = QStringLiteral("不是本表字段");
// A column counts as an ID number by its kind or by its header text alone, so a relabelled column
// can still match.
bool is_id_number_column(const QString& table, const QString& key, const QString& header) {
    return column_kind(table, key) == ColumnKind::IdNumber ||
           header.contains(QStringLiteral("身份证"));
}

// SQLite's affinity rule: columns of INTEGER, REAL or NUMERIC affinity may store a bound text
// in another form (" 01" as 1).
bool keeps_bound_text(const QString& declared_type) {
    const QString type = declared_type.toUpper();
    // INT is tested first because a declared type containing it has integer affinity even if it
    // also contains CHAR.
    if (type.contains(QStringLiteral("INT"))) return false;
    if (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("CLOB")) ||
        type.contains(QStringLiteral("TEXT")))
        return true;
    // A BLOB or missing declared type keeps a bound text as given. Any other type (REAL, NUMERIC,
    // DATE and the like) gives false.
    if (type.contains(QStringLiteral("BLOB")) || type.isEmpty()) return true;
    return false;
}

}  // namespace

int ImportPlan::group_by_name() const {
    // -1 when the table has no group column or the header row did not give it.
    if (group_column.isEmpty()) return -1;
    for (int i = 0; i < real.size(); ++i)
        if (real.at(i).key == group_column) return i;
    return -1;
}

QString quoted_keys(const QList<ImportColumn>& columns) {
    QStringList names;
    for (const ImportColumn& column : columns) names << quote_identifier(column.key);
    return names.join(QStringLiteral(", "));
}

ImportPlan match_import_header(const RegisterPageInfo& page, const QStringList& header) {
    QHash<QString, QString> label_map;
    // When two columns share a label, the first one listed owns it.
    for (const ModuleColumn& column : page.columns)
        if (!label_map.contains(column.label)) label_map.insert(column.label, column.column);
    // Labels of the table's own columns that the layout does not show.
    QSet<QString> shown_keys;
    for (const ModuleColumn& column : page.columns) shown_keys.insert(column.column);
    QSet<QString> hidden_labels;
    for (const ModuleColumn& column : page.default_columns)
        if (!shown_keys.contains(column.column)) hidden_labels.insert(column.label);
    ImportPlan plan;
    plan.group_column = group_reference_column(page.table_name);
    // Names of the group column when the layout does not show it: "所属组", and the module's own
    // label, which the import template lists even while the column is hidden.
    QStringList group_names{QStringLiteral("所属组")};
    for (const ModuleColumn& column : page.default_columns)
        if (!plan.group_column.isEmpty() && column.column == plan.group_column)
            group_names << column.label;
    QSet<QString> taken;
    // Example: headers ["姓名", " 姓名 ", ""] trim to "姓名" twice. The first becomes a column; the
    // second is logged and skipped as a repeat; the empty cell is dropped without a record.
    for (int i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).trimmed();
        if (name.isEmpty()) continue;
        QString key = label_map.value(name);
        // A group name is used only where the table has a group column and no shown label already
        // claims the name.
        if (key.isEmpty() && !plan.group_column.isEmpty() && group_names.contains(name) &&
            !label_map.contains(name))
            key = plan.group_column;
        if (key.isEmpty()) {
            // An unmatched header is reported as hidden when it is the label of a default column
            // the layout leaves out, otherwise as not a field of the table.
            plan.skipped << SkippedHeader{name,
                                          hidden_labels.contains(name) ? HIDDEN : NOT_A_FIELD};
            continue;
        }
        // Two headers for one column would make the insert name it twice: the first one counts.
        if (taken.contains(key)) {
            plan.log_lines << LOG_PREFIX +
                                  QStringLiteral("重复的列已忽略：%1 -> %2").arg(name, key);
            plan.skipped << SkippedHeader{name, QStringLiteral("与前面的列重复")};
            continue;
        }
        taken.insert(key);
        (is_custom_key(key) ? plan.custom : plan.real)
            .append({i, name, key, is_id_number_column(page.table_name, key, name)});
    }
    return plan;
}

void fit_import_plan(ImportPlan& plan, const QHash<QString, QString>& declared_types) {
    QStringList dropped;
    QList<ImportColumn> kept;
    // Only real columns are checked; custom columns live elsewhere and are kept as matched.
    for (const ImportColumn& column : plan.real) {
        if (declared_types.contains(column.key)) {
            kept << column;
        } else {
            dropped << column.header + QStringLiteral("->") + column.key;
            plan.skipped << SkippedHeader{column.header, NOT_A_FIELD};
        }
    }
    plan.real = kept;
    if (!dropped.isEmpty())
        plan.log_lines << LOG_PREFIX + QStringLiteral("以下列不存在于数据库表中，已跳过：") +
                              dropped.join(QStringLiteral(", "));
    // Reset first, so a second call reflects only the columns now kept. With one TEXT and one
    // INTEGER column, read_back becomes true.
    plan.read_back = false;
    for (const ImportColumn& column : plan.real)
        if (!keeps_bound_text(declared_types.value(column.key))) plan.read_back = true;
}
