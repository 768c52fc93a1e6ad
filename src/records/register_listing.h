#pragma once
// The listing of a register page: every record (or those matching a keyword), newest first,
// as compact column-major text for a table model. One query reads the business table, one
// query per custom column reads its values over the listed ids.

#include "core/module_registry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <string>

// One column of a listing: the shown texts of every row as UTF-8 in one buffer with end
// offsets. 100 000 rows cost two allocations per column instead of one per cell, and a text
// is decoded only when a view asks for it.
class TextColumn {
public:
    void reserve(qsizetype rows, qsizetype bytes);
    void append(const char* utf8, qsizetype size);
    void append(const QString& text);
    void append_empty() { m_end.push_back(m_end.isEmpty() ? 0 : m_end.last()); }
    // A column of `rows` empty texts.
    static TextColumn empty(qsizetype rows);

    qsizetype size() const { return m_end.size(); }
    QByteArrayView bytes_at(qsizetype row) const {
        const quint32 begin = row == 0 ? 0 : m_end.at(row - 1);
        return QByteArrayView(m_data.data() + begin, qsizetype(m_end.at(row) - begin));
    }
    QString at(qsizetype row) const { return QString::fromUtf8(bytes_at(row)); }

private:
    std::string m_data;  // appends without Qt's insert path: this is the listing's hot loop
    QVector<quint32> m_end;
};

struct RegisterListing {
    QVector<qint64> ids;          // row -> record id
    QVector<TextColumn> columns;  // effective column -> shown texts

    int row_count() const { return int(ids.size()); }
    int column_count() const { return int(columns.size()); }
    QString cell(int row, int column) const { return columns.at(column).at(row); }
};

// The business-table SELECT of a listing: `id`, then each distinct real column of the page
// that the table has, in label order; with a keyword every one of them is compared with LIKE
// against the one bound pattern ?1. Columns the table lacks never reach the SQL and list as
// empty text.
struct ListingQuery {
    QString sql;
    QVector<int> source;  // per effective column: result column index (from 1), or -1
    bool uses_keyword = false;
    bool uses_filter = false;  // binds ListingFilter::equals_value as ?2
};

// A narrowing that a page fixes in its code (the women page, the residents page's first
// screen); never built from outside text.
struct ListingFilter {
    // Only rows whose column equals the value exactly (combined with the keyword by AND). A
    // column the table lacks lists nothing.
    QString equals_column;
    QString equals_value;
    int limit = 0;            // at most this many rows, newest first; 0 = every row
    bool with_custom = true;  // false: custom columns list as empty text without a query
};

ListingQuery build_listing_query(const QString& table, const QList<ModuleColumn>& columns,
                                 const QStringList& table_columns, bool with_keyword,
                                 const ListingFilter& filter = {});

// "%keyword%": bound as one value, so the keyword never changes the statement; a % or _ in
// it acts as a LIKE wildcard.
QString like_pattern(const QString& keyword);

// Lists the records of `table` for the page's effective columns. The keyword is trimmed; an
// empty one lists every record. NULL shows as empty text; "所属组" of resident and children
// shows the group name; "赡养抚养扶养人" shows the supporters summary. A failure is printed
// with "加载失败:" and gives nothing.
std::optional<RegisterListing> list_register(const QString& table,
                                             const QList<ModuleColumn>& columns,
                                             const QString& keyword,
                                             const ListingFilter& filter = {});

// The text shown for a stored group id: the group's name, "未设置" for 0/empty/NULL, or the
// stored text when no such group exists.
QString group_display(const QString& stored, const QHash<QString, QString>& group_names);
// id (as text) -> group_name of every village group; empty on failure.
QHash<QString, QString> load_group_names();
