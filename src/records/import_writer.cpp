#include "records/import_writer.h"

#include "core/household_change_marker.h"
#include "core/table_change_counter.h"

#include <sqlite3.h>

namespace {

const QString LOG_PREFIX = QStringLiteral("[批量导入] ");

struct TransactionLost {};

QString insert_columns(const ImportPlan& plan) {
    return (plan.real.isEmpty() ? QString() : quoted_keys(plan.real) + QStringLiteral(", ")) +
           QStringLiteral("sync_stamp");
}

QString row_placeholders(const ImportPlan& plan) {
    QStringList marks;
    for (int i = 0; i <= plan.real.size(); ++i) marks << QStringLiteral("?");
    return QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
}

}  // namespace

ImportWriter::ImportWriter(SqliteConnection& conn, const QString& table_name,
                           const ImportPlan& plan, DuplicateIndex* duplicates)
    : m_db(conn.handle()),
      m_plan(plan),
      m_duplicates(duplicates),
      m_table(quote_identifier(table_name)),
      m_table_utf8(table_name.toUtf8()),
      m_columns(insert_columns(plan)),
      m_placeholders(row_placeholders(plan)),
      m_insert(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                         .arg(m_table, m_columns, m_placeholders)),
      m_group_inserts(GROUP_ROWS + 1) {
    if (!plan.custom.isEmpty()) {
        const qint64 max_id =
            conn.scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM ") + m_table)
                .toLongLong();
        for (const DbRow& row : conn.query(
                 QStringLiteral("SELECT DISTINCT record_id FROM custom_data WHERE table_name = ? "
                                "AND record_id > ?"),
                 {table_name, max_id}))
            m_leftover_ids.insert(row[0].toLongLong());
        m_insert_custom = std::make_unique<DbStatement>(
            m_db, QStringLiteral("INSERT INTO custom_data (table_name, record_id, column_key, "
                                 "value) VALUES (?, ?, ?, ?)"));
        m_delete_custom = std::make_unique<DbStatement>(
            m_db, QStringLiteral("DELETE FROM custom_data WHERE table_name = ? AND record_id = ? "
                                 "AND column_key = ?"));
        // A row with custom values is several statements: a failure takes back all of them.
        m_savepoint = std::make_unique<DbStatement>(m_db, QStringLiteral("SAVEPOINT import_row"));
        m_release = std::make_unique<DbStatement>(m_db, QStringLiteral("RELEASE import_row"));
        m_rollback_to =
            std::make_unique<DbStatement>(m_db, QStringLiteral("ROLLBACK TO import_row"));
    }
    if (!plan.read_back) decide_grouping(conn);
    m_pending.reserve(GROUP_ROWS);
}

ImportWriter::~ImportWriter() = default;

// Rows without custom values go to the table several to one statement: SQLite's work per
// statement (with AUTOINCREMENT a look-up and a write of the table's sequence) is paid once per
// group. A failing statement is undone as a whole, and its rows then go one by one, so each
// failure is still found and reported by its row. Only where the new ids are sure to follow
// each other (no triggers, no key column filled from the file, ids far from the end) and where
// a row's hash is that of its stored values (no read-back columns), which the look-up of a
// later row that repeats a waiting one relies on.
void ImportWriter::decide_grouping(SqliteConnection& conn) {
    const QString table_name = QString::fromUtf8(m_table_utf8);
    try {
        // The change markers' triggers write only their own tables.
        bool has_triggers = false;
        for (const DbRow& row :
             conn.query(QStringLiteral("SELECT name, sql FROM sqlite_master "
                                       "WHERE type = 'trigger' AND tbl_name = ?"),
                        {table_name}))
            if (!is_household_change_trigger(row.text(0), row.text(1)) &&
                !is_table_change_counter_trigger(row.text(0), row.text(1)))
                has_triggers = true;
        QStringList key_columns;
        for (const DbRow& row :
             conn.query(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0"),
                        {table_name}))
            key_columns << row.text(0);
        bool fills_key = false;
        for (const ImportColumn& column : m_plan.real)
            if (key_columns.contains(column.key)) fills_key = true;
        const qint64 max_id =
            conn.scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM ") + m_table)
                .toLongLong();
        m_grouped = !has_triggers && !fills_key && max_id < (qint64(1) << 62);
    } catch (const DbError&) {
    }
}

DbStatement* ImportWriter::group_insert(int count) {
    if (!m_group_inserts[size_t(count)]) {
        QStringList groups;
        for (int i = 0; i < count; ++i) groups << m_placeholders;
        try {
            m_group_inserts[size_t(count)] = std::make_unique<DbStatement>(
                m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                          .arg(m_table, m_columns, groups.join(QStringLiteral(", "))));
        } catch (const DbError&) {
            m_grouped = false;  // too many values for one statement: one row at a time
            return nullptr;
        }
    }
    return m_group_inserts[size_t(count)].get();
}

void ImportWriter::refuse(int row_number, const QString& error) {
    // Details and log lines keep the walking order: waiting rows go in before one is added.
    flush();
    count_failure(row_number, error);
}

void ImportWriter::count_failure(int row_number, const QString& error) {
    ++m_counts.failed;
    m_counts.details << QStringLiteral("第%1行：").arg(row_number) + error;
    m_row_lines << LOG_PREFIX + QStringLiteral("第%1行插入失败：%2").arg(row_number).arg(error);
}

bool ImportWriter::skip_duplicate(int row_number, size_t hash, const RowView& values) {
    if (!m_duplicates) return false;
    // A waiting row this one may repeat must be in the table before the look-up.
    for (const Pending& row : m_pending)
        if (row.hash == hash) {
            flush();
            break;
        }
    if (!m_duplicates->contains(hash, values)) return false;
    flush();
    ++m_counts.skipped;
    m_row_lines << LOG_PREFIX + QStringLiteral("第%1行跳过（重复数据）").arg(row_number);
    return true;
}

void ImportWriter::add(int row_number, const RowView& values, size_t hash, const Customs& customs,
                       const QByteArray& stamp) {
    if (!customs.isEmpty() || !m_grouped) {
        flush();
        insert_row(row_number, values, hash, customs, stamp);
        return;
    }
    m_pending.push_back({row_number, values, hash, stamp});
    if (int(m_pending.size()) == GROUP_ROWS) flush();
}

// One row, with its custom values, as its own statements.
void ImportWriter::insert_row(int row_number, const RowView& values, size_t hash,
                              const Customs& customs, const QByteArray& stamp) {
    try {
        const bool with_savepoint = !customs.isEmpty();
        if (with_savepoint) m_savepoint->run();
        try {
            for (int i = 0; i < values.count; ++i)
                m_insert.bind_static(i + 1, values.data(i), values.size(i));
            m_insert.bind_text(int(m_plan.real.size()) + 1, stamp);
            m_insert.run();
            const qint64 id = sqlite3_last_insert_rowid(m_db);
            for (const auto& [column_key, value] : customs) {
                if (m_leftover_ids.contains(id)) {
                    m_delete_custom->bind_text(1, m_table_utf8);
                    m_delete_custom->bind_int64(2, id);
                    m_delete_custom->bind_text(3, column_key);
                    m_delete_custom->run();
                }
                m_insert_custom->bind_text(1, m_table_utf8);
                m_insert_custom->bind_int64(2, id);
                m_insert_custom->bind_text(3, column_key);
                m_insert_custom->bind_text(4, value);
                m_insert_custom->run();
            }
            if (with_savepoint) m_release->run();
            if (m_duplicates) m_duplicates->add(id, hash, values);
            m_counts.added_ids << id;
            ++m_counts.added;
        } catch (...) {
            m_insert.reset();
            // A failure that ended the whole transaction (a trigger's ROLLBACK, a full disk)
            // is no single row's: going on would commit later rows one by one.
            if (sqlite3_get_autocommit(m_db)) throw TransactionLost();
            if (with_savepoint) {
                m_rollback_to->run();
                m_release->run();
            }
            throw;
        }
    } catch (const TransactionLost&) {
        throw DbError(QStringLiteral("第%1行：%2")
                          .arg(row_number)
                          .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    } catch (const std::exception& e) {
        count_failure(row_number, QString::fromUtf8(e.what()));
    }
}

void ImportWriter::flush() {
    const int count = int(m_pending.size());
    if (count == 0) return;
    DbStatement* group = count > 1 && m_grouped ? group_insert(count) : nullptr;
    if (group) {
        const int per_row = int(m_plan.real.size()) + 1;
        for (int r = 0; r < count; ++r) {
            const Pending& row = m_pending[size_t(r)];
            for (int i = 0; i < row.values.count; ++i)
                group->bind_static(r * per_row + i + 1, row.values.data(i), row.values.size(i));
            group->bind_text(r * per_row + per_row, row.stamp);
        }
        QString error;
        try {
            group->run();
        } catch (const DbError& e) {
            error = e.text();
        }
        if (error.isEmpty()) {
            const qint64 last = sqlite3_last_insert_rowid(m_db);
            for (int r = 0; r < count; ++r) {
                const qint64 id = last - count + 1 + r;
                if (m_duplicates)
                    m_duplicates->add(id, m_pending[size_t(r)].hash, m_pending[size_t(r)].values);
                m_counts.added_ids << id;
                ++m_counts.added;
            }
            m_pending.clear();
            return;
        }
        if (sqlite3_get_autocommit(m_db))
            throw DbError(QStringLiteral("第%1行：%2").arg(m_pending.front().row_number).arg(error));
    }
    for (const Pending& row : m_pending)
        insert_row(row.row_number, row.values, row.hash, {}, row.stamp);
    m_pending.clear();
}

ImportWriter::Counts ImportWriter::finish(QStringList* row_lines) {
    flush();
    if (row_lines) *row_lines = m_row_lines;
    return m_counts;
}
