#pragma once
// The import's writes into a register table, inside the caller's transaction: rows without
// custom values go several to one statement, a row with custom values goes in under a savepoint,
// and each failure is counted and reported by its file row. Owns its prepared statements.

#include "core/sqlite_db.h"
#include "records/import_plan.h"
#include "records/import_rows.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class ImportWriter {
public:
    using Customs = QList<QPair<QByteArray, QByteArray>>;  // column key, value (UTF-8)
    struct Counts {
        int added = 0;
        int skipped = 0;
        int failed = 0;
        QStringList details;  // every failed row: "第{n}行：" + error
        QVector<qint64> added_ids;
    };

    // duplicates, when given, learns every added record.
    ImportWriter(SqliteConnection& conn, const QString& table_name, const ImportPlan& plan,
                 DuplicateIndex* duplicates);
    ~ImportWriter();
    ImportWriter(const ImportWriter&) = delete;
    ImportWriter& operator=(const ImportWriter&) = delete;

    // A row to add. Its values may wait for their group's statement: they must stay valid until
    // the next flush(). Throws DbError when a failure ended the whole transaction.
    void add(int row_number, const RowView& values, size_t hash, const Customs& customs,
             const QByteArray& stamp);
    // True (and counted as skipped) when the row repeats a stored record or one added before.
    bool skip_duplicate(int row_number, size_t hash, const RowView& values);
    void skip_example() { ++m_counts.skipped; }
    // A row refused before it reached the table.
    void refuse(int row_number, const QString& error);
    // The waiting rows go in, in walking order.
    void flush();
    // Flushes; the counts, and the debug lines of single rows for the caller to write.
    Counts finish(QStringList* row_lines);

private:
    void insert_row(int row_number, const RowView& values, size_t hash, const Customs& customs,
                    const QByteArray& stamp);
    void count_failure(int row_number, const QString& error);
    DbStatement* group_insert(int count);
    void decide_grouping(SqliteConnection& conn);

    struct Pending {
        int row_number;
        RowView values;
        size_t hash;
        QByteArray stamp;
    };
    static constexpr int GROUP_ROWS = 16;

    sqlite3* m_db;
    const ImportPlan& m_plan;
    DuplicateIndex* m_duplicates;
    const QString m_table;  // quoted
    const QByteArray m_table_utf8;
    QString m_columns;       // quoted column list of an insert, sync_stamp last
    QString m_placeholders;  // "(?, ?, ...)" for one row
    DbStatement m_insert;
    bool m_grouped = false;
    std::vector<std::unique_ptr<DbStatement>> m_group_inserts;
    // Custom values go to fresh ids; only ids above the table's present maximum can have
    // leftover custom_data rows (a table without AUTOINCREMENT reuses ids), so those are
    // looked up once instead of deleting before every insert.
    std::unique_ptr<DbStatement> m_insert_custom, m_delete_custom, m_savepoint, m_release,
        m_rollback_to;
    QSet<qint64> m_leftover_ids;
    std::vector<Pending> m_pending;
    Counts m_counts;
    QStringList m_row_lines;
};
