#include "records/register_listing.h"

#include "core/console.h"
#include "core/database.h"
#include "records/column_layout.h"
#include "records/supporters_text.h"

#include <QHash>
#include <QSet>
#include <sqlite3.h>
#include <cstring>

namespace {

const QString GROUP_LABEL = QStringLiteral("所属组");
const QString SUPPORTERS_LABEL = QStringLiteral("赡养抚养扶养人");

// Prepared statement over the raw API: the listing reads text straight from SQLite into
// QString without a QVariant per cell.
class RawStatement {
public:
    RawStatement(SqliteConnection& conn, const QString& sql) : m_conn(conn) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(conn.handle(), utf8.constData(), int(utf8.size()), &m_stmt,
                               nullptr) != SQLITE_OK) {
            const QString message = conn.error_text();
            sqlite3_finalize(m_stmt);
            throw DbError(message);
        }
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    void bind_text(int pos, const QByteArray& utf8) {
        if (sqlite3_bind_text64(m_stmt, pos, utf8.constData(), sqlite3_uint64(utf8.size()),
                                SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
            throw DbError(m_conn.error_text());
    }
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DbError(m_conn.error_text());
    }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    SqliteConnection& m_conn;
    sqlite3_stmt* m_stmt = nullptr;
};

// Shares one QString among equal values of a column with few distinct values (gender,
// relation, group...), which saves most of the memory of such columns. Gives up on a column
// once it has seen many distinct values.
class TextInterner {
public:
    QString get(const char* data, int size) {
        if (!m_active) return QString::fromUtf8(data, size);
        for (const Entry& entry : m_entries)
            if (entry.bytes.size() == size && std::memcmp(entry.bytes.constData(), data, size) == 0)
                return entry.text;
        QString text = QString::fromUtf8(data, size);
        if (m_entries.size() < MAX_ENTRIES)
            m_entries.push_back({QByteArray(data, size), text});
        else if (++m_misses > MAX_MISSES)
            m_active = false, m_entries.clear();
        return text;
    }

private:
    struct Entry {
        QByteArray bytes;
        QString text;
    };
    static constexpr int MAX_ENTRIES = 24;
    static constexpr int MAX_MISSES = 200;
    QVector<Entry> m_entries;
    int m_misses = 0;
    bool m_active = true;
};

QString column_text(sqlite3_stmt* stmt, int index, TextInterner& interner) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    if (!text) return QString();  // NULL shows as empty text
    return interner.get(text, sqlite3_column_bytes(stmt, index));
}

QByteArray ids_json(const QVector<qint64>& ids) {
    QByteArray json;
    json.reserve(ids.size() * 8 + 2);
    json += '[';
    for (int i = 0; i < ids.size(); ++i) {
        if (i) json += ',';
        json += QByteArray::number(ids.at(i));
    }
    json += ']';
    return json;
}

}  // namespace

QString like_pattern(const QString& keyword) {
    QString escaped;
    escaped.reserve(keyword.size() + 2);
    for (const QChar ch : keyword) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

ListingQuery build_listing_query(const QString& table, const QList<ModuleColumn>& columns,
                                 const QStringList& table_columns, bool with_keyword) {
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
    query.sql = QStringLiteral("SELECT id") +
                (quoted.isEmpty() ? QString() : QStringLiteral(", ") + quoted.join(QStringLiteral(", "))) +
                QStringLiteral(" FROM ") + quote_identifier(table);
    // Without a real column the keyword has nothing to match and every record is listed.
    if (with_keyword && !quoted.isEmpty()) {
        QStringList conditions;
        for (const QString& name : quoted) conditions << name + QStringLiteral(" LIKE ?1 ESCAPE '\\'");
        query.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR "));
        query.uses_keyword = true;
    }
    query.sql += QStringLiteral(" ORDER BY id DESC");
    return query;
}

QHash<QString, QString> load_group_names() {
    QHash<QString, QString> names;
    try {
        auto conn = open_db();
        for (const DbRow& row : conn->query(QStringLiteral("SELECT id, group_name FROM village_groups")))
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
                                             const QString& keyword) {
    try {
        auto conn = open_db();
        const QStringList existing = table_columns(*conn, table);
        if (existing.isEmpty()) throw DbError(QStringLiteral("no such table: ") + table);
        const QString trimmed = keyword.trimmed();
        const ListingQuery query = build_listing_query(table, columns, existing, !trimmed.isEmpty());

        RegisterListing listing;
        const int column_count = int(columns.size());
        listing.columns.resize(column_count);

        // Result columns are read once each, even when two labels show the same column.
        const int result_columns = [&] {
            int highest = 0;
            for (int source : query.source) highest = std::max(highest, source);
            return highest;
        }();
        {
            RawStatement stmt(*conn, query.sql);
            if (query.uses_keyword) stmt.bind_text(1, like_pattern(trimmed).toUtf8());
            QVector<QVector<QString>> values(result_columns + 1);
            QVector<TextInterner> interners(result_columns + 1);
            while (stmt.step()) {
                listing.ids.push_back(sqlite3_column_int64(stmt.get(), 0));
                for (int c = 1; c <= result_columns; ++c)
                    values[c].push_back(column_text(stmt.get(), c, interners[c]));
            }
            const int rows = listing.row_count();
            QVector<bool> taken(result_columns + 1, false);
            for (int col = 0; col < column_count; ++col) {
                const int source = query.source.at(col);
                if (source < 0) {
                    listing.columns[col] = QVector<QString>(rows);
                } else if (!taken[source]) {
                    listing.columns[col] = std::move(values[source]);
                    taken[source] = true;
                } else {
                    // The same column under a second label: share the first copy's data.
                    for (int other = 0; other < col; ++other)
                        if (query.source.at(other) == source) {
                            listing.columns[col] = listing.columns[other];
                            break;
                        }
                }
            }
        }

        // Custom columns: one query each over the listed ids; a later duplicate row wins.
        if (listing.row_count() > 0) {
            QHash<qint64, int> row_of;
            row_of.reserve(listing.row_count());
            for (int row = 0; row < listing.row_count(); ++row) row_of.insert(listing.ids.at(row), row);
            const QByteArray id_list = ids_json(listing.ids);
            for (int col = 0; col < column_count; ++col) {
                const QString& key = columns.at(col).column;
                if (is_real_column(columns.at(col)) || key.isEmpty()) continue;
                RawStatement stmt(*conn, QStringLiteral(
                    "SELECT record_id, value FROM custom_data WHERE table_name = ?1 AND "
                    "column_key = ?2 AND record_id IN (SELECT value FROM json_each(?3)) ORDER BY id"));
                stmt.bind_text(1, table.toUtf8());
                stmt.bind_text(2, key.toUtf8());
                stmt.bind_text(3, id_list);
                QVector<QString>& cells = listing.columns[col];
                TextInterner interner;
                while (stmt.step()) {
                    const auto it = row_of.constFind(sqlite3_column_int64(stmt.get(), 0));
                    if (it != row_of.constEnd()) cells[it.value()] = column_text(stmt.get(), 1, interner);
                }
            }
        }
        conn.reset();

        // Shown forms of two special columns.
        const bool has_groups = table == QStringLiteral("resident") || table == QStringLiteral("children");
        QHash<QString, QString> group_names;
        bool groups_loaded = false;
        for (int col = 0; col < column_count; ++col) {
            const QString& label = columns.at(col).label;
            if (has_groups && label == GROUP_LABEL) {
                if (!groups_loaded) group_names = load_group_names(), groups_loaded = true;
                QVector<QString> shown;
                shown.reserve(listing.row_count());
                for (const QString& stored : std::as_const(listing.columns[col]))
                    shown.push_back(group_display(stored, group_names));
                listing.columns[col] = std::move(shown);
            } else if (label == SUPPORTERS_LABEL) {
                QVector<QString> shown;
                shown.reserve(listing.row_count());
                for (const QString& stored : std::as_const(listing.columns[col]))
                    shown.push_back(format_supporters_display(stored));
                listing.columns[col] = std::move(shown);
            }
        }
        return listing;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("加载失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
