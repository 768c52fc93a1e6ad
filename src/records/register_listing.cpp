#include "records/register_listing.h"

#include "core/column_kinds.h"
#include "core/console.h"
#include "core/database.h"
#include "core/paths.h"
#include "records/column_layout.h"
#include "records/supporters_text.h"

#include <sqlite3.h>
#include <QSet>
#include <algorithm>
#include <charconv>

namespace {

const QString GROUP_LABEL = QStringLiteral("所属组");
const QString SUPPORTERS_LABEL = QStringLiteral("赡养抚养扶养人");

// A connection of its own without SQLite's per-call mutex: the listing makes a few million
// column calls and never shares the connection with another thread. It only reads, but opens
// read-write (never creating the file) so that it can roll back a journal left by a crash.
class ListingConnection {
public:
    ListingConnection() {
        const int rc = sqlite3_open_v2(DB_NAME().toUtf8().constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString message =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(message);
        }
        sqlite3_busy_timeout(m_db, SqliteConnection::DEFAULT_BUSY_TIMEOUT_MS);
    }
    ~ListingConnection() { sqlite3_close_v2(m_db); }
    ListingConnection(const ListingConnection&) = delete;
    ListingConnection& operator=(const ListingConnection&) = delete;
    sqlite3* handle() const { return m_db; }

    QStringList columns_of(const QString& table) {
        QStringList names;
        DbStatement stmt(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        stmt.bind_text(1, table.toUtf8());
        while (stmt.step())
            names << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
        return names;
    }

private:
    sqlite3* m_db = nullptr;
};

// Appends a result cell; NULL shows as empty text.
void append_cell(TextColumn& column, sqlite3_stmt* stmt, int index) {
    const std::string_view text = column_utf8(stmt, index);
    column.append(text.data(), qsizetype(text.size()));
}

QByteArray ids_json(const QVector<qint64>& ids) {
    QByteArray json(ids.size() * 21 + 2, Qt::Uninitialized);
    char* out = json.data();
    *out++ = '[';
    for (int i = 0; i < ids.size(); ++i) {
        if (i) *out++ = ',';
        out = std::to_chars(out, json.data() + json.size(), ids.at(i)).ptr;
    }
    *out++ = ']';
    json.truncate(out - json.constData());
    return json;
}

// Values of one custom column for the listed rows; nullopt when none of them has one.
// Record id -> listed row. Ids of a register are mostly dense, so a flat table usually serves;
// a sparse set of ids uses a hash.
class RowIndex {
public:
    explicit RowIndex(const QVector<qint64>& ids) {
        if (ids.isEmpty()) return;
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        m_min = *low;
        const qint64 span = *high - *low + 1;
        if (span <= qint64(ids.size()) * 4 + 1024) {
            m_dense = QVector<int>(span, -1);
            for (int row = 0; row < ids.size(); ++row) m_dense[ids.at(row) - m_min] = row;
        } else {
            m_sparse.reserve(ids.size());
            for (int row = 0; row < ids.size(); ++row) m_sparse.insert(ids.at(row), row);
        }
    }
    int row_of(qint64 id) const {
        if (!m_dense.isEmpty()) {
            const qint64 at = id - m_min;
            return at < 0 || at >= m_dense.size() ? -1 : m_dense.at(at);
        }
        return m_sparse.value(id, -1);
    }

private:
    qint64 m_min = 0;
    QVector<int> m_dense;
    QHash<qint64, int> m_sparse;
};

// With every record listed, `id_list` is empty and the query reads the column's values of the
// whole table; the row lookup drops values of records that do not exist.
std::optional<TextColumn> custom_column(sqlite3* db, const QString& table, const QString& key,
                                        const QByteArray& id_list, const RowIndex& row_of,
                                        int rows) {
    QString sql = QStringLiteral(
        "SELECT record_id, value FROM custom_data WHERE "
        "table_name = ?1 AND column_key = ?2");
    if (!id_list.isEmpty())
        sql += QStringLiteral(" AND record_id IN (SELECT value FROM json_each(?3))");
    DbStatement stmt(db, sql + QStringLiteral(" ORDER BY id"));
    stmt.bind_text(1, table.toUtf8());
    stmt.bind_text(2, key.toUtf8());
    if (!id_list.isEmpty()) stmt.bind_text(3, id_list);
    // Values land in one pool; each row remembers where its latest value starts.
    std::string pool;
    QVector<qsizetype> start(rows, -1);
    QVector<int> length(rows, 0);
    while (stmt.step()) {
        const int row = row_of.row_of(sqlite3_column_int64(stmt.get(), 0));
        if (row < 0) continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
        const int size = text ? sqlite3_column_bytes(stmt.get(), 1) : 0;
        start[row] = qsizetype(pool.size());
        length[row] = size;
        pool.append(text ? text : "", size_t(size));
    }
    if (pool.empty() && !start.contains(qsizetype(0))) return std::nullopt;
    TextColumn cells;
    cells.reserve(rows, qsizetype(pool.size()));
    for (int row = 0; row < rows; ++row) {
        if (start.at(row) < 0)
            cells.append_empty();
        else
            cells.append(pool.data() + start.at(row), length.at(row));
    }
    return cells;
}

// A column with every stored text replaced by its shown form; equal neighbours convert once.
template <typename Convert>
TextColumn converted(const TextColumn& stored, Convert&& convert) {
    TextColumn shown;
    shown.reserve(stored.size(), 0);
    QByteArrayView last_stored;
    QByteArray last_shown;
    for (qsizetype row = 0; row < stored.size(); ++row) {
        const QByteArrayView bytes = stored.bytes_at(row);
        if (row == 0 || bytes != last_stored) {
            last_shown = convert(QString::fromUtf8(bytes)).toUtf8();
            last_stored = bytes;
        }
        shown.append(last_shown.constData(), last_shown.size());
    }
    return shown;
}

}  // namespace

// ---- TextColumn ----

TextColumn TextColumn::empty(qsizetype rows) {
    TextColumn column;
    column.m_end = QVector<quint32>(rows, 0);
    return column;
}

void TextColumn::reserve(qsizetype rows, qsizetype bytes) {
    m_end.reserve(rows);
    if (bytes > 0) m_data.reserve(size_t(bytes));
}

void TextColumn::append(const char* utf8, qsizetype size) {
    m_data.append(utf8, size_t(size));
    m_end.push_back(quint32(m_data.size()));
}

void TextColumn::append(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    append(utf8.constData(), utf8.size());
}

// ---- listing ----

// The keyword between two percent signs, bound as a value: a % or _ typed by the user acts as
// a LIKE wildcard (as the register search always did) but can never change the statement.
QString like_pattern(const QString& keyword) {
    return QLatin1Char('%') + keyword + QLatin1Char('%');
}

ListingQuery build_listing_query(const QString& table, const QList<ModuleColumn>& columns,
                                 const QStringList& table_columns, bool with_keyword,
                                 const ListingFilter& filter) {
    const QSet<QString> existing(table_columns.begin(), table_columns.end());
    ListingQuery query;
    QStringList selected;
    for (const ModuleColumn& column : columns) {
        int source = -1;
        if (is_real_column(column) && existing.contains(column.column)) {
            int index = int(selected.indexOf(column.column));
            if (index < 0) {
                index = int(selected.size());
                selected << column.column;
            }
            source = index + 1;
        }
        query.source << source;
    }
    QStringList quoted;
    for (const QString& name : selected) quoted << quote_identifier(name);
    query.sql =
        QStringLiteral("SELECT id") +
        (quoted.isEmpty() ? QString() : QStringLiteral(", ") + quoted.join(QStringLiteral(", "))) +
        QStringLiteral(" FROM ") + quote_identifier(table);
    QStringList where;
    // Without a real column the keyword has nothing to match and every record is listed.
    if (with_keyword && !quoted.isEmpty()) {
        QStringList conditions;
        for (const QString& name : quoted) conditions << name + QStringLiteral(" LIKE ?1");
        where << QStringLiteral("(") + conditions.join(QStringLiteral(" OR ")) +
                     QStringLiteral(")");
        query.uses_keyword = true;
    }
    if (!filter.equals_column.isEmpty()) {
        if (existing.contains(filter.equals_column)) {
            where << quote_identifier(filter.equals_column) + QStringLiteral(" = ?2");
            query.uses_filter = true;
        } else {
            where << QStringLiteral("0");
        }
    }
    if (!where.isEmpty())
        query.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    query.sql += QStringLiteral(" ORDER BY id DESC");
    if (filter.limit > 0) query.sql += QStringLiteral(" LIMIT ") + QString::number(filter.limit);
    return query;
}

QHash<QString, QString> load_group_names() {
    QHash<QString, QString> names;
    try {
        auto conn = open_db();
        for (const DbRow& row :
             conn->query(QStringLiteral("SELECT id, group_name FROM village_groups")))
            names.insert(row.text(0), row.text(1));
    } catch (const std::exception& e) {
        console_print(QStringLiteral("读取村组失败: ") + QString::fromUtf8(e.what()));
    }
    return names;
}

QString group_display(const QString& stored, const QHash<QString, QString>& group_names) {
    const QString trimmed = stored.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("0")) return QStringLiteral("未设置");
    bool ok = false;
    const qint64 id = trimmed.toLongLong(&ok);
    if (ok) {
        if (id == 0) return QStringLiteral("未设置");
        const auto it = group_names.constFind(QString::number(id));
        if (it != group_names.constEnd()) return it.value();
    }
    return stored;
}

std::optional<RegisterListing> list_register(const QString& table,
                                             const QList<ModuleColumn>& columns,
                                             const QString& keyword, const ListingFilter& filter) {
    try {
        if (!is_register_table(table)) throw DbError(QStringLiteral("不是登记表: ") + table);
        ListingConnection conn;
        const QStringList existing = conn.columns_of(table);
        if (existing.isEmpty()) throw DbError(QStringLiteral("no such table: ") + table);
        const QString trimmed = keyword.trimmed();
        const ListingQuery query =
            build_listing_query(table, columns, existing, !trimmed.isEmpty(), filter);

        RegisterListing listing;
        const int column_count = int(columns.size());
        int result_columns = 0;
        for (int source : query.source) result_columns = std::max(result_columns, source);

        // Result columns are read once each, even when two labels show the same column.
        QVector<TextColumn> values(result_columns + 1);
        {
            DbStatement stmt(conn.handle(), query.sql);
            if (query.uses_keyword) stmt.bind_text(1, like_pattern(trimmed).toUtf8());
            if (query.uses_filter) stmt.bind_text(2, filter.equals_value.toUtf8());
            sqlite3_stmt* raw = stmt.get();
            while (stmt.step()) {
                listing.ids.push_back(sqlite3_column_int64(raw, 0));
                for (int c = 1; c <= result_columns; ++c) append_cell(values[c], raw, c);
            }
        }
        const int rows = listing.row_count();
        listing.columns.resize(column_count);
        QVector<int> uses(result_columns + 1, 0);
        for (int source : query.source)
            if (source > 0) ++uses[source];
        for (int col = 0; col < column_count; ++col) {
            const int source = query.source.at(col);
            if (source < 0)
                listing.columns[col] = TextColumn::empty(rows);
            else if (--uses[source] == 0)
                listing.columns[col] = std::move(values[source]);  // its last use
            else
                listing.columns[col] = values.at(source);
        }
        values.clear();

        // Custom columns: one query each over the listed ids; a later duplicate row wins.
        if (rows > 0 && filter.with_custom) {
            const RowIndex row_of(listing.ids);
            // Every record listed: the custom query reads the whole column without an id list.
            const bool every_record =
                !query.uses_keyword && !query.uses_filter && filter.limit <= 0;
            const QByteArray id_list = every_record ? QByteArray() : ids_json(listing.ids);
            for (int col = 0; col < column_count; ++col) {
                const QString& key = columns.at(col).column;
                if (is_real_column(columns.at(col)) || key.isEmpty()) continue;
                if (auto cells = custom_column(conn.handle(), table, key, id_list, row_of, rows))
                    listing.columns[col] = std::move(*cells);
            }
        }

        // Shown forms of two special columns.
        const bool has_groups = !group_reference_column(table).isEmpty();
        std::optional<QHash<QString, QString>> group_names;
        for (int col = 0; col < column_count; ++col) {
            const QString& label = columns.at(col).label;
            if (has_groups && label == GROUP_LABEL) {
                if (!group_names) group_names = load_group_names();
                listing.columns[col] = converted(listing.columns.at(col), [&](const QString& text) {
                    return group_display(text, *group_names);
                });
            } else if (label == SUPPORTERS_LABEL) {
                listing.columns[col] =
                    converted(listing.columns.at(col), format_supporters_display);
            }
        }
        return listing;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("加载失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
