// Reading a table file for smart import, checking its rows and writing them into a register.
#include "documents/smart_importer.h"

#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/household_change_marker.h"
#include "core/id_number.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "office/csv_file.h"
#include "office/docx_document.h"
#include "office/input_file.h"
#include "office/table_file.h"
#include "office/text_decoding.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace {

// An empty table that carries only the message; its headers and rows stay empty.
ParsedTable parse_failure(const QString& message) {
    ParsedTable table;
    table.error = message;
    return table;
}

// Takes rows as a reader hands them over: the first as headers, the other non-blank rows as
// data; every text trimmed. Each cell becomes one string, made once.
class RowTaker {
public:
    // The taker holds a reference, so the table must outlive it; it is filled row by row as take
    // is called.
    explicit RowTaker(ParsedTable& table) : m_table(table) {}
    // Trims every cell in place. The first row handed over becomes the headers even if it is
    // blank; every later all-blank row is dropped, so data row indexes can differ from the file's
    // line numbers.
    void take(QStringList&& cells) {
        bool blank = true;
        for (QString& cell : cells) {
            cell = std::move(cell).trimmed();
            if (!cell.isEmpty()) blank = false;
        }
        if (!m_header_taken) {
            m_header_taken = true;
            m_table.headers = std::move(cells);
        } else if (!blank) {
            m_table.rows.append(std::move(cells));
        }
    }
    // Keeps, per column position, the raw bytes and decoded text of the last cell seen; when a
    // cell's bytes equal the one above, the already-built QString is reused instead of decoding
    // again.
    void take(const TextRow& row) {
        QStringList cells;
        cells.reserve(row.size());
        // The cache grows to the widest row seen and never shrinks; narrower rows leave the extra
        // entries untouched for later rows.
        if (m_last.size() < size_t(row.size())) m_last.resize(size_t(row.size()));
        for (int i = 0; i < row.size(); ++i) {
            // A column often repeats the row above (a bank, a family size): share its string.
            const std::string_view text = row.cell(i);
            Last& last = m_last[size_t(i)];
            // Comparing raw bytes avoids decoding to find a repeat; only a changed cell is decoded
            // and trimmed.
            if (text != last.bytes) {
                last.bytes.assign(text);
                last.text = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
            }
            cells << last.text;
        }
        // The list overload trims again, which changes nothing here, and decides whether the row
        // is the header or a blank row.
        take(std::move(cells));
    }

private:
    struct Last {
        std::string bytes;
        QString text;  // trimmed
    };
    std::vector<Last> m_last;
    ParsedTable& m_table;
    bool m_header_taken = false;
};

// A CSV file from a clerk's PC: UTF-8 (with or without a byte-order mark) or GB18030.
bool read_csv_any_encoding(const QString& path, RowTaker& taker, QString* error) {
    // A path problem is reported before any open is attempted.
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // The whole file is decoded to text and re-encoded as UTF-8 in memory, so the CSV reader
    // always sees one encoding; utf8 and buffer must stay alive while the reader runs.
    QByteArray utf8 = decode_text_bytes(file.readAll()).toUtf8();
    QBuffer buffer(&utf8);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    QStringList row;
    while (reader.next(row)) taker.take(std::move(row));
    *error = reader.error();
    return error->isEmpty();
}

// Only the first table of the document is read; any further tables are ignored.
ParsedTable parse_word_table(const QString& path) {
    QString error;
    DocxDocument document;
    if (!document.open(path, &error)) return parse_failure(QStringLiteral("解析Word失败：") + error);
    if (document.table_count() == 0) return parse_failure(QStringLiteral("Word文件中没有表格"));
    ParsedTable table;
    RowTaker taker(table);
    for (QStringList& row : document.table_rows(0)) taker.take(std::move(row));
    // A table with only a header row is a failure, as for the other formats.
    if (table.rows.isEmpty()) return parse_failure(QStringLiteral("表格中没有数据行"));
    return table;
}

// Returns a shared empty string for -1 or any index past the row's end, so rows shorter than the
// headers read as empty; the static is needed because a reference is returned.
const QString& cell(const QStringList& row, int index) {
    static const QString empty;
    return index >= 0 && index < row.size() ? row.at(index) : empty;
}

// The position of the last header mapped to one of the columns; -1 when none is.
int last_header_mapped_to(const QStringList& headers, const ColumnMap& mapping,
                          const QStringList& columns) {
    // Walks the mapping in order and keeps the position of the last matching entry, so with two
    // headers mapped to an ID column the later mapping entry decides.
    int position = -1;
    for (const ColumnMapping& entry : mapping)
        if (columns.contains(entry.column)) position = int(headers.indexOf(entry.header));
    return position;
}

// Picks the derived text for the column's kind from an already-checked ID number.
QString derived_value(const DerivedColumn& column, const IdNumberCheck& id) {
    switch (column.kind) {
    case DerivedColumn::Kind::BirthDate: return id.birth_text();
    case DerivedColumn::Kind::Gender: return id.gender;
    case DerivedColumn::Kind::Age: return id.age_text();
    }
    return QString();
}

// One written column: the file positions whose first non-empty cell it takes (a column may
// be named by several headers), or a value derived from the ID number.
struct WrittenColumn {
    QString column;
    QList<int> positions;
    std::optional<DerivedColumn> derived;
};

// Thrown when a row's failure ended the whole transaction.
struct TransactionLost : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

// Chooses the reader by lowercase file suffix: docx goes to the Word table reader, csv to the
// encoding-aware reader, xlsx and xls to the table file reader. Any exception from a reader
// becomes an error table rather than escaping.
ParsedTable SmartImporter::parse_file(const QString& path) {
    try {
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext == QStringLiteral("docx")) return parse_word_table(path);
        if (ext != QStringLiteral("xlsx") && ext != QStringLiteral("xls") &&
            ext != QStringLiteral("csv"))
            return parse_failure(QStringLiteral("不支持的格式：.%1").arg(ext));
        QString error;
        ParsedTable table;
        RowTaker taker(table);
        // For spreadsheet files each row arrives through the callback as raw cells and goes
        // through the caching overload of take.
        const bool read = ext == QStringLiteral("csv")
                              ? read_csv_any_encoding(path, taker, &error)
                              : read_table_file_rows(path, QString(), &error, nullptr,
                                                     [&taker](const TextRow& row) { taker.take(row); });
        if (!read) return parse_failure(QStringLiteral("解析失败：") + error);
        // A file with only a header row has no data and is refused.
        if (table.rows.isEmpty())
            return parse_failure(QStringLiteral("文件中没有数据行（至少需要表头+1行数据）"));
        return table;
    } catch (const std::exception& e) {
        return parse_failure(QStringLiteral("解析失败：") + QString::fromUtf8(e.what()));
    }
}

// For each derivable kind, in the order birth date, gender, age, the first of its labels that the
// registry maps to a column in the table is used, so each kind appears at most once.
QList<DerivedColumn> derivable_columns(const QString& table) {
    struct Wanted {
        DerivedColumn::Kind kind;
        QStringList labels;
    };
    static const QList<Wanted> wanted = {
        {DerivedColumn::Kind::BirthDate, {QStringLiteral("出生日期"), QStringLiteral("出生年月")}},
        {DerivedColumn::Kind::Gender, {QStringLiteral("性别")}},
        {DerivedColumn::Kind::Age, {QStringLiteral("年龄")}},
    };
    QList<DerivedColumn> columns;
    for (const Wanted& want : wanted)
        for (const QString& label : want.labels) {
            const QString column = registry_column_for_label(table, label);
            if (column.isEmpty()) continue;
            columns.append({want.kind, column, label});
            break;
        }
    return columns;
}

// Splits rows into valid ones and errors, gathers warnings, and reports which ID-derived columns
// would be filled. Rows with errors are left out of the valid rows; rows with only warnings stay
// in.
ValidationResult SmartImporter::validate_data(const QStringList& headers, const DataRows& rows,
                                              const ColumnMap& mapping, const QString& table) {
    ValidationResult result;
    // The ID position comes from whichever mapping entry names idcard or id_card last; -1 when the
    // file has none.
    const int id_at = last_header_mapped_to(headers, mapping,
                                            {QStringLiteral("idcard"), QStringLiteral("id_card")});
    const int phone_at = last_header_mapped_to(headers, mapping, {QStringLiteral("phone")});
    // A derivable column counts only where the file leaves it empty.
    QList<QPair<DerivedColumn, QList<int>>> derivable;
    // Derivation is considered only when an ID column is mapped. A derived column that no header
    // maps to gets empty positions, so every row counts as empty there.
    if (id_at >= 0)
        for (const DerivedColumn& column : derivable_columns(table)) {
            QList<int> positions;
            for (const ColumnMapping& entry : mapping)
                if (entry.column == column.column) positions << int(headers.indexOf(entry.header));
            derivable.append({column, positions});
        }
    // One flag per derivable column, set when at least one valid row would have it filled.
    QVector<bool> used(derivable.size(), false);
    // IDs are compared uppercased, so a trailing x and X count as the same number.
    QSet<QString> seen_ids;
    const QDate today = now_local().date();
    result.valid_rows.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        QStringList errors;
        QStringList warnings;
        bool derives = false;
        // With no ID position the cell is empty and every ID check is skipped.
        const QString& id = cell(row, id_at);
        if (!id.isEmpty()) {
            // The length counts UTF-16 units; any length other than 18 is an error and the row is
            // rejected.
            if (id.size() != 18) {
                errors << QStringLiteral("身份证号长度应为18位（当前%1位）").arg(id.size());
            } else {
                const QString key = id.toUpper();
                // A repeat is only a warning and the row stays valid; the first occurrence gets no
                // warning.
                if (seen_ids.contains(key))
                    warnings << QStringLiteral("身份证号重复：") + masked_id_number(id);
                seen_ids.insert(key);
                const IdNumberCheck check = check_id_number(id, today);
                // A failed check is only a warning, but it also stops derivation for that row.
                if (!check.valid) {
                    warnings << QStringLiteral("身份证号可能有误：") + check.reason;
                } else {
                    for (int d = 0; d < derivable.size(); ++d) {
                        bool empty = true;
                        for (const int position : derivable.at(d).second)
                            if (!cell(row, position).isEmpty()) empty = false;
                        // A row derives when every mapped cell of a derivable column is empty;
                        // with positions {3, 6}, a value in either one means the file already
                        // supplies that column.
                        if (empty) used[d] = derives = true;
                    }
                }
            }
        }
        const QString& phone = cell(row, phone_at);
        // A phone of the wrong length is a warning, never an error.
        if (!phone.isEmpty() && phone.size() != 11)
            warnings << QStringLiteral("手机号长度应为11位（当前%1位）").arg(phone.size());
        const QString number = QStringLiteral("第%1行：").arg(r + 2);
        // Warnings of a row that has errors are discarded along with the row.
        if (!errors.isEmpty()) {
            result.errors << number + errors.join(QStringLiteral("; "));
            continue;
        }
        result.valid_rows.append(row);
        if (!warnings.isEmpty()) result.warnings << number + warnings.join(QStringLiteral("; "));
        if (derives) ++result.derivable_rows;
    }
    // Only derived columns some valid row would fill are offered back to the caller.
    for (int d = 0; d < derivable.size(); ++d)
        if (used.at(d)) result.derivable << derivable.at(d).first;
    return result;
}

// Inserts all rows into one table inside a single transaction, counting inserted and failed rows,
// and logs the outcome only after the commit.
SmartImportResult SmartImporter::import_data(const QString& table, const ColumnMap& mapping,
                                             const DataRows& rows, const QStringList& headers,
                                             bool skip_empty, const QList<DerivedColumn>& derive,
                                             const QString& module_name) {
    SmartImportResult result;
    try {
        // The table's existing column names are read first, so mapping entries naming columns the
        // table lacks are skipped; for a table with no columns nothing matches.
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        QSet<QString> existing;
        for (const DbRow& row :
             conn->query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
            existing.insert(row.text(0));
        QList<WrittenColumn> columns;
        QHash<QString, int> column_at;
        // Groups mapping entries by column in first-seen order; each column collects the positions
        // of all headers mapped to it, in mapping order. Headers absent from the file are ignored.
        for (const ColumnMapping& entry : mapping) {
            const int position = int(headers.indexOf(entry.header));
            if (!existing.contains(entry.column) || position < 0) continue;
            if (!column_at.contains(entry.column)) {
                column_at.insert(entry.column, int(columns.size()));
                columns.append({entry.column, {}, std::nullopt});
            }
            columns[column_at.value(entry.column)].positions << position;
        }
        // With nothing to write every row is counted failed, and the return skips the log entry.
        if (columns.isEmpty()) {
            result.failed = int(rows.size());
            result.errors << QStringLiteral("没有匹配的字段");
            return result;
        }
        // Columns up to mapped_count take values from the file; derived-only columns are appended
        // after them and have no positions.
        const int mapped_count = int(columns.size());
        int id_at = -1;
        for (const ColumnMapping& entry : mapping)
            if (entry.column == QStringLiteral("idcard") || entry.column == QStringLiteral("id_card"))
                id_at = int(headers.indexOf(entry.header));
        bool derives = false;
        // Derivation needs a mapped ID column. A derived column the table lacks is skipped; one
        // that is also mapped keeps its positions and is filled only when the file leaves it
        // empty.
        if (id_at >= 0)
            for (const DerivedColumn& derived : derive) {
                if (!existing.contains(derived.column)) continue;
                derives = true;
                if (const auto at = column_at.find(derived.column); at != column_at.end())
                    columns[*at].derived = derived;
                else
                    columns.append({derived.column, {}, derived});
            }

        QStringList names;
        QStringList marks;
        for (const WrittenColumn& column : columns) {
            names << quote_identifier(column.column);
            marks << QStringLiteral("?");
        }
        // sync_stamp is always the last placeholder, bound at columns.size() + 1 with the same
        // stamp for every row.
        names << QStringLiteral("sync_stamp");
        marks << QStringLiteral("?");
        const QString quoted_table = quote_identifier(table);
        DbTransaction transaction(*conn);
        // The household insert marker is paused for the whole run and resumed only on the success
        // path, just before the commit.
        const bool marker_paused = pause_household_insert_marker(*conn, table);
        DbStatement insert(*conn, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoted_table, names.join(QStringLiteral(", ")),
                                           marks.join(QStringLiteral(", "))));
        const QByteArray stamp = get_sync_stamp().toUtf8();
        const QDate today = now_local().date();
        // The values are bound as the row's own UTF-16 texts, which outlive the statement's
        // step: no copy per cell.
        QList<QString> values(columns.size());
        sqlite3_stmt* const stmt = insert.get();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QStringList& row = rows.at(r);
            bool all_empty = true;
            for (int c = 0; c < mapped_count; ++c) {
                // The first non-empty trimmed cell among the column's positions wins; with
                // positions {2, 5}, an empty cell 2 and a cell 5 holding a value give that value.
                values[c] = QString();
                for (const int position : columns.at(c).positions)
                    if (values[c] = cell(row, position).trimmed(); !values.at(c).isEmpty()) break;
                if (!values.at(c).isEmpty()) all_empty = false;
            }
            // Only file-taken columns decide emptiness, so derived values never keep a row. A
            // skipped row counts as neither inserted nor failed.
            if (skip_empty && all_empty) continue;
            if (derives) {
                // The ID is checked at most once per row, and only when some derived column still
                // needs a value.
                std::optional<IdNumberCheck> id;
                for (int c = 0; c < columns.size(); ++c) {
                    // Derived-only columns are always filled; mapped ones only where the file
                    // value is empty.
                    if (!columns.at(c).derived || (c < mapped_count && !values.at(c).isEmpty()))
                        continue;
                    if (!id) id = check_id_number(cell(row, id_at), today);
                    values[c] = derived_value(*columns.at(c).derived, *id);
                }
            }
            // The statement is reset before its parameters are bound again for the next row.
            insert.reset();
            for (int c = 0; c < columns.size(); ++c) {
                // Never a null pointer: that would bind NULL instead of empty text.
                static const ushort empty[] = {0};
                const QString& value = values.at(c);
                // The byte length is twice the UTF-16 unit count. SQLITE_STATIC means SQLite keeps
                // the pointer, so each value must stay unchanged until the next reset.
                sqlite3_bind_text16(stmt, c + 1, value.isEmpty() ? empty : value.utf16(),
                                    int(value.size() * 2), SQLITE_STATIC);
            }
            insert.bind_text(int(columns.size()) + 1, stamp);
            try {
                // The inner handler resets the statement after any failure. It then checks whether
                // SQLite has fallen back to autocommit, which means the transaction has ended.
                try {
                    insert.run();
                } catch (...) {
                    insert.reset();
                    // A failure that ended the transaction is no single row's: going on would
                    // commit the later rows one by one.
                    if (sqlite3_get_autocommit(conn->handle()))
                        throw TransactionLost(sqlite3_errmsg(conn->handle()));
                    throw;
                }
                ++result.inserted;
            } catch (const TransactionLost&) {
                // A lost transaction goes on to the outer handler, which discards the whole
                // import.
                throw;
            } catch (const DbError& e) {
                // Only what one row's values cause is that row's failure.
                const int code = e.code() & 0xff;
                if (code != SQLITE_CONSTRAINT && code != SQLITE_MISMATCH && code != SQLITE_TOOBIG)
                    throw;
                ++result.failed;
                // The error names the row as line r + 2 and keeps at most the first 80 characters
                // of the database message.
                result.errors << QStringLiteral("第%1行：%2").arg(r + 2).arg(e.text().left(80));
            }
        }
        if (marker_paused) resume_household_insert_marker(*conn, table);
        transaction.commit();
    } catch (const std::exception& e) {
        // Nothing of this import was kept.
        result.inserted = 0;
        result.failed = int(rows.size());
        result.errors = QStringList() << QStringLiteral("导入异常：") + QString::fromUtf8(e.what());
        return result;
    }
    // The log names the module when one is given, otherwise the table, in both the message and the
    // log's target.
    add_log(CURRENT_USER.get(), QStringLiteral("导入"),
            QStringLiteral("智能导入%1：成功%2条，失败%3条")
                .arg(module_name.isEmpty() ? table : module_name)
                .arg(result.inserted)
                .arg(result.failed),
            module_name.isEmpty() ? table : module_name);
    return result;
}
