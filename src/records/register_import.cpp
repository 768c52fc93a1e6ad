// Import of a spreadsheet into a register.
#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "office/csv_file.h"
#include "office/xlsx_reader.h"
#include "records/column_layout.h"
#include "records/import_rows.h"
#include "records/register_transfer.h"

#include <sqlite3.h>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

namespace {

const QString LOG_PREFIX = QStringLiteral("[批量导入] ");
const QString GROUP_COLUMN = QStringLiteral("group_id");
constexpr int MAX_SHOWN_DETAILS = 10;

struct RowFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct TransactionLost {};

// A header cell that names a column.
struct MatchedColumn {
    int position = 0;  // cell index in the file
    QString header;
    QString key;
};

struct HeaderMatch {
    QList<MatchedColumn> real;
    QList<MatchedColumn> custom;
};

bool is_blank_row(const QStringList& row) {
    for (const QString& cell : row)
        for (const QChar ch : cell)
            if (!ch.isSpace()) return false;
    return true;
}

// The cell without surrounding blanks; most cells have none and are shared, not copied.
QString cell_at(const QStringList& row, int position) {
    if (position >= row.size()) return QString();
    const QString& cell = row.at(position);
    if (cell.isEmpty() || (!cell.front().isSpace() && !cell.back().isSpace())) return cell;
    return cell.trimmed();
}

HeaderMatch match_header(const RegisterPageInfo& page, const QStringList& header,
                         QStringList& log_lines) {
    QHash<QString, QString> label_map;
    for (const ModuleColumn& column : page.columns)
        if (!label_map.contains(column.label)) label_map.insert(column.label, column.column);
    const bool group_table = page.table_name == QStringLiteral("resident") ||
                             page.table_name == QStringLiteral("children");
    // Names of the group column when the layout does not show it: "所属组", and the module's own
    // label, which the import template lists even while the column is hidden.
    QStringList group_names{QStringLiteral("所属组")};
    for (const ModuleColumn& column : page.default_columns)
        if (column.column == GROUP_COLUMN) group_names << column.label;
    HeaderMatch match;
    QSet<QString> taken;
    for (int i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).trimmed();
        if (name.isEmpty()) continue;
        QString key = label_map.value(name);
        if (key.isEmpty() && group_table && group_names.contains(name) && !label_map.contains(name))
            key = GROUP_COLUMN;
        if (key.isEmpty()) continue;
        // Two headers for one column would make the insert name it twice: the first one counts.
        if (taken.contains(key)) {
            log_lines << LOG_PREFIX + QStringLiteral("重复的列已忽略：%1 -> %2").arg(name, key);
            continue;
        }
        taken.insert(key);
        (is_custom_key(key) ? match.custom : match.real).append({i, name, key});
    }
    return match;
}

// SQLite's affinity rule: columns of INTEGER, REAL or NUMERIC affinity may store a bound text
// in another form (" 01" as 1), so their stored text must be read back after an insert.
bool keeps_bound_text(const QString& declared_type) {
    const QString type = declared_type.toUpper();
    if (type.contains(QStringLiteral("INT"))) return false;
    if (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("CLOB")) ||
        type.contains(QStringLiteral("TEXT")))
        return true;
    if (type.contains(QStringLiteral("BLOB")) || type.isEmpty()) return true;
    return false;
}

QString quoted_list(const QList<MatchedColumn>& columns) {
    QStringList names;
    for (const MatchedColumn& column : columns) names << quote_identifier(column.key);
    return names.join(QStringLiteral(", "));
}

// The file's columns that the import fills, checked against the table. Its log lines are
// written only when the import goes on with it.
struct ImportColumns {
    HeaderMatch match;
    QHash<QString, QString> types;  // declared type by column name
    QStringList log_lines;
    bool empty() const { return match.real.isEmpty() && match.custom.isEmpty(); }
};

// Real columns the table lacks are dropped; when the check itself fails it is only logged.
ImportColumns import_columns(const RegisterPageInfo& page, const QStringList& header) {
    ImportColumns columns;
    columns.match = match_header(page, header, columns.log_lines);
    if (columns.empty()) return columns;
    try {
        auto conn = open_db();
        for (const DbRow& row : conn->query(
                 QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {page.table_name}))
            columns.types.insert(row.text(0), row.text(1));
        QStringList dropped;
        QList<MatchedColumn> kept;
        for (const MatchedColumn& column : columns.match.real) {
            if (columns.types.contains(column.key))
                kept << column;
            else
                dropped << column.header + QStringLiteral("->") + column.key;
        }
        columns.match.real = kept;
        if (!dropped.isEmpty())
            columns.log_lines << LOG_PREFIX + QStringLiteral("以下列不存在于数据库表中，已跳过：") +
                                     dropped.join(QStringLiteral(", "));
    } catch (const std::exception& e) {
        columns.log_lines << LOG_PREFIX + QStringLiteral("检查表的列失败：") +
                                 QString::fromUtf8(e.what());
    }
    return columns;
}

// The walk's connection, in its transaction, with the index of the records stored before it.
struct WalkStart {
    std::unique_ptr<SqliteConnection> conn;
    std::unique_ptr<DbTransaction> transaction;
    std::unique_ptr<DuplicateIndex> duplicates;
};

WalkStart start_walk(const RegisterPageInfo& page, const QList<MatchedColumn>& real) {
    WalkStart start;
    start.conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
    start.transaction = std::make_unique<DbTransaction>(*start.conn);
    if (!real.isEmpty())
        start.duplicates =
            std::make_unique<DuplicateIndex>(start.conn->handle(), quoted_list(real),
                                             quote_identifier(page.table_name), int(real.size()));
    return start;
}

// What can be done as soon as the header row is known, on a second thread while the rest of
// the workbook is read: matching the columns, taking the write lock and indexing the stored
// records (the longest part with a large table). Used only when the header it started from is
// the header the whole file gives.
struct EarlyStart {
    QStringList header;
    ImportColumns columns;
    WalkStart walk;
    std::exception_ptr walk_error;  // what start_walk threw: the import fails with it
};

// An ID number typed into a workbook as a number comes back as "1.1010119900101123e+17": its
// last digits are gone, so the row is refused instead of stored wrong.
bool is_id_number_column(const MatchedColumn& column) {
    return column.key.contains(QStringLiteral("idcard")) ||
           column.key.contains(QStringLiteral("id_card")) ||
           column.header.contains(QStringLiteral("身份证"));
}
bool looks_like_number_cell(const QString& text) {
    if (!text.contains(QLatin1Char('e'))) return false;
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d+)?e\\+\\d+$"));
    return pattern.match(text).hasMatch();
}

struct Counts {
    int added = 0;
    int skipped = 0;
    int failed = 0;
    QStringList details;
    QVector<qint64> added_ids;
};

Counts walk_rows(const RegisterPageInfo& page, const TableRows& rows, const HeaderMatch& match,
                 const QHash<QString, QString>& types, WalkStart start,
                 const TransferProgress& progress) {
    const QString table = quote_identifier(page.table_name);
    SqliteConnection* conn = start.conn.get();
    sqlite3* db = conn->handle();
    const QList<MatchedColumn>& real = match.real;

    // Group names to ids when the file fills in the group.
    QHash<QString, QString> group_ids;
    bool group_position = false;
    int group_index = -1;
    for (int i = 0; i < real.size(); ++i)
        if (real.at(i).key == GROUP_COLUMN) group_index = i;
    if (group_index >= 0 && (page.table_name == QStringLiteral("resident") ||
                             page.table_name == QStringLiteral("children"))) {
        for (const DbRow& row :
             conn->query(QStringLiteral("SELECT id, group_name FROM village_groups ORDER BY id")))
            group_ids.insert(row.text(1).trimmed(), row.text(0));
        group_position = !group_ids.isEmpty();
    }

    bool read_back = false;
    for (const MatchedColumn& column : real)
        if (!keeps_bound_text(types.value(column.key))) read_back = true;
    // Decided once per column rather than once per cell.
    std::vector<char> id_columns;
    for (const MatchedColumn& column : real) id_columns.push_back(is_id_number_column(column));

    DbTransaction& transaction = *start.transaction;
    DuplicateIndex* duplicates = start.duplicates.get();

    QStringList placeholders;
    for (int i = 0; i <= real.size(); ++i) placeholders << QStringLiteral("?");
    const QString insert_columns =
        (real.isEmpty() ? QString() : quoted_list(real) + QStringLiteral(", ")) +
        QStringLiteral("sync_stamp");
    DbStatement insert(db,
                       QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, insert_columns, placeholders.join(QStringLiteral(", "))));

    // Custom values go to fresh ids; only ids above the table's present maximum can have
    // leftover custom_data rows (a table without AUTOINCREMENT reuses ids), so those are
    // looked up once instead of deleting before every insert.
    std::unique_ptr<DbStatement> insert_custom, delete_custom, savepoint, release, rollback_to;
    QSet<qint64> leftover_ids;
    if (!match.custom.isEmpty()) {
        const qint64 max_id =
            conn->scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM ") + table)
                .toLongLong();
        for (const DbRow& row : conn->query(
                 QStringLiteral("SELECT DISTINCT record_id FROM custom_data WHERE table_name = ? "
                                "AND record_id > ?"),
                 {page.table_name, max_id}))
            leftover_ids.insert(row[0].toLongLong());
        insert_custom = std::make_unique<DbStatement>(
            db, QStringLiteral("INSERT INTO custom_data (table_name, record_id, column_key, value) "
                               "VALUES (?, ?, ?, ?)"));
        delete_custom = std::make_unique<DbStatement>(
            db, QStringLiteral("DELETE FROM custom_data WHERE table_name = ? AND record_id = ? "
                               "AND column_key = ?"));
        // A row with custom values is several statements: a failure takes back all of them.
        savepoint = std::make_unique<DbStatement>(db, QStringLiteral("SAVEPOINT import_row"));
        release = std::make_unique<DbStatement>(db, QStringLiteral("RELEASE import_row"));
        rollback_to = std::make_unique<DbStatement>(db, QStringLiteral("ROLLBACK TO import_row"));
    }
    const QByteArray table_utf8 = page.table_name.toUtf8();

    // Making a row ready (UTF-8, hash, the checks of its cells) runs ahead on a second thread.
    const int column_count = int(real.size());
    const auto encoder = std::make_shared<QStringEncoder>(QStringEncoder::Utf8);
    const auto prepare = [&](int index, PreparedBlock& block) {
        const QStringList& row = rows.at(index);
        PreparedBlock::Row prepared;
        if (is_blank_row(row)) {
            block.rows.push_back(prepared);
            return;
        }
        const QString first = row.isEmpty() ? QString() : row.first();
        if (first.contains(QStringLiteral("示例")) && first.contains(QStringLiteral("请删除"))) {
            prepared.kind = PreparedBlock::EXAMPLE;
            block.rows.push_back(prepared);
            return;
        }
        prepared.first_end = block.ends.size();
        TextHash hash;
        for (int i = 0; i < column_count; ++i) {
            QString value = cell_at(row, real.at(i).position);
            if (i == group_index && group_position) {
                value = group_ids.value(value, QStringLiteral("0"));
            } else if (id_columns[size_t(i)] && looks_like_number_cell(value)) {
                block.ends.resize(prepared.first_end);
                block.used = prepared.first_end == 0 ? 0 : block.ends.back();
                prepared.kind = PreparedBlock::FAILED;
                block.failures << QStringLiteral(
                                      "%1“%2”是数字格式，末尾数字已丢失，请将该列设为文本格式后"
                                      "重新填写")
                                      .arg(real.at(i).header, value);
                block.rows.push_back(prepared);
                return;
            }
            const size_t begin = block.used;
            const size_t need = begin + size_t(value.size()) * 3;
            if (need > block.bytes.size())
                block.bytes.resize(std::max(need, block.bytes.size() * 2));
            char* end = encoder->appendToBuffer(block.bytes.data() + begin, value);
            block.used = size_t(end - block.bytes.data());
            block.ends.push_back(block.used);
            hash.add(block.bytes.data() + begin, int(block.used - begin));
        }
        prepared.kind = PreparedBlock::VALUES;
        prepared.hash = hash.value();
        if (!match.custom.isEmpty()) {
            QList<QPair<QByteArray, QByteArray>> customs;
            for (const MatchedColumn& column : match.custom) {
                const QString value = cell_at(row, column.position);
                if (!value.isEmpty()) customs.append({column.key.toUtf8(), value.toUtf8()});
            }
            block.customs << customs;
        }
        block.rows.push_back(prepared);
    };
    RowPreparer preparer(int(rows.size()) - 1, prepare);

    // Rows without custom values go to the table several to one statement: SQLite's work per
    // statement (with AUTOINCREMENT a look-up and a write of the table's sequence) is paid once
    // per group. A failing statement is undone as a whole, and its rows then go one by one, so
    // each failure is still found and reported by its row. Only where the new ids are sure to
    // follow each other (no triggers, no key column filled from the file, ids far from the
    // end) and where a row's hash is that of its stored values (no number columns), which the
    // look-up of a later row that repeats a waiting one relies on.
    bool grouped = false;
    if (!read_back) try {
            const bool has_triggers =
                conn->query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' "
                                               "AND tbl_name = ?"),
                                {page.table_name})
                    .has_value();
            QStringList key_columns;
            for (const DbRow& row :
                 conn->query(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0"),
                             {page.table_name}))
                key_columns << row.text(0);
            bool fills_key = false;
            for (const MatchedColumn& column : real)
                if (key_columns.contains(column.key)) fills_key = true;
            const qint64 max_id =
                conn->scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM ") + table)
                    .toLongLong();
            grouped = !has_triggers && !fills_key && max_id < (qint64(1) << 62);
        } catch (const DbError&) {
        }
    constexpr int GROUP_ROWS = 16;
    std::vector<std::unique_ptr<DbStatement>> group_inserts(GROUP_ROWS + 1);
    const auto group_insert = [&](int count) -> DbStatement* {
        if (!group_inserts[size_t(count)]) {
            QStringList groups;
            const QString one =
                QStringLiteral("(") + placeholders.join(QStringLiteral(", ")) + QStringLiteral(")");
            for (int i = 0; i < count; ++i) groups << one;
            try {
                group_inserts[size_t(count)] = std::make_unique<DbStatement>(
                    db, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(table, insert_columns, groups.join(QStringLiteral(", "))));
            } catch (const DbError&) {
                grouped = false;  // too many values for one statement: one row at a time
                return nullptr;
            }
        }
        return group_inserts[size_t(count)].get();
    };

    Counts counts;
    QStringList row_lines;  // debug lines of single rows, written together after the walk
    const auto row_failed = [&](int row_number, const QString& error) {
        ++counts.failed;
        counts.details << QStringLiteral("第%1行：").arg(row_number) + error;
        row_lines << LOG_PREFIX + QStringLiteral("第%1行插入失败：%2").arg(row_number).arg(error);
    };
    const QList<QPair<QByteArray, QByteArray>> no_customs;
    // One row, with its custom values, as its own statements.
    const auto insert_row = [&](int row_number, const RowView& values, size_t hash,
                                const QList<QPair<QByteArray, QByteArray>>& customs,
                                const QByteArray& stamp) {
        try {
            const bool with_savepoint = !customs.isEmpty();
            if (with_savepoint) savepoint->run();
            try {
                for (int i = 0; i < values.count; ++i)
                    insert.bind_static(i + 1, values.data(i), values.size(i));
                insert.bind_text(int(real.size()) + 1, stamp);
                insert.run();
                const qint64 id = sqlite3_last_insert_rowid(db);
                for (const auto& [column_key, value] : customs) {
                    if (leftover_ids.contains(id)) {
                        delete_custom->bind_text(1, table_utf8);
                        delete_custom->bind_int64(2, id);
                        delete_custom->bind_text(3, column_key);
                        delete_custom->run();
                    }
                    insert_custom->bind_text(1, table_utf8);
                    insert_custom->bind_int64(2, id);
                    insert_custom->bind_text(3, column_key);
                    insert_custom->bind_text(4, value);
                    insert_custom->run();
                }
                if (with_savepoint) release->run();
                if (duplicates) duplicates->add(id, hash, read_back);
                counts.added_ids << id;
                ++counts.added;
            } catch (...) {
                insert.reset();
                // A failure that ended the whole transaction (a trigger's ROLLBACK, a full
                // disk) is no single row's: going on would commit later rows one by one.
                if (sqlite3_get_autocommit(db)) throw TransactionLost();
                if (with_savepoint) {
                    rollback_to->run();
                    release->run();
                }
                throw;
            }
        } catch (const TransactionLost&) {
            throw DbError(QStringLiteral("第%1行：%2")
                              .arg(row_number)
                              .arg(QString::fromUtf8(sqlite3_errmsg(db))));
        } catch (const std::exception& e) {
            row_failed(row_number, QString::fromUtf8(e.what()));
        }
    };
    struct Pending {
        int row_number;
        RowView values;
        size_t hash;
        QByteArray stamp;
    };
    std::vector<Pending> pending;
    pending.reserve(GROUP_ROWS);
    // The rows waiting for their group's statement go in, in walking order.
    const auto flush = [&] {
        const int count = int(pending.size());
        DbStatement* group = count > 1 && grouped ? group_insert(count) : nullptr;
        if (group) {
            const int per_row = int(real.size()) + 1;
            for (int r = 0; r < count; ++r) {
                const Pending& row = pending[size_t(r)];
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
                const qint64 last = sqlite3_last_insert_rowid(db);
                for (int r = 0; r < count; ++r) {
                    const qint64 id = last - count + 1 + r;
                    if (duplicates) duplicates->add(id, pending[size_t(r)].hash, read_back);
                    counts.added_ids << id;
                    ++counts.added;
                }
                pending.clear();
                return;
            }
            if (sqlite3_get_autocommit(db))
                throw DbError(
                    QStringLiteral("第%1行：%2").arg(pending.front().row_number).arg(error));
        }
        for (const Pending& row : pending)
            insert_row(row.row_number, row.values, row.hash, no_customs, row.stamp);
        pending.clear();
    };

    QByteArray stamp;
    const qint64 total = rows.size() - 1;
    qint64 done = 0;
    const PreparedBlock* block = nullptr;
    int failure_at = 0, custom_at = 0;
    for (int index = int(rows.size()) - 1; index >= 1; --index, ++done) {
        if (done % 256 == 0) {
            // The change stamp has a resolution of one second: read the clock now and then.
            stamp = get_sync_stamp().toUtf8();
            if (progress) progress(done, total);
        }
        if (done % RowPreparer::BLOCK_ROWS == 0) {
            flush();  // waiting rows point into the block that is let go now
            block = &preparer.block_of(done);
            failure_at = custom_at = 0;
        }
        const PreparedBlock::Row& prepared = block->rows[size_t(done % RowPreparer::BLOCK_ROWS)];
        const int row_number = index + 1;
        if (prepared.kind == PreparedBlock::BLANK) continue;
        if (prepared.kind == PreparedBlock::EXAMPLE) {
            ++counts.skipped;
            continue;
        }
        // Details and log lines keep the walking order: waiting rows go in before one is added.
        if (prepared.kind == PreparedBlock::FAILED) {
            flush();
            row_failed(row_number, block->failures.at(failure_at++));
            continue;
        }
        const RowView values = block->values(prepared, column_count);
        const auto& customs = match.custom.isEmpty() ? no_customs : block->customs.at(custom_at++);
        if (duplicates) {
            // A waiting row this one may repeat must be in the table before the look-up.
            for (const Pending& row : pending)
                if (row.hash == prepared.hash) {
                    flush();
                    break;
                }
            if (duplicates->contains(prepared.hash, values)) {
                flush();
                ++counts.skipped;
                row_lines << LOG_PREFIX + QStringLiteral("第%1行跳过（重复数据）").arg(row_number);
                continue;
            }
        }
        if (!customs.isEmpty() || !grouped) {
            flush();
            insert_row(row_number, values, prepared.hash, customs, stamp);
            continue;
        }
        pending.push_back({row_number, values, prepared.hash, stamp});
        if (int(pending.size()) == GROUP_ROWS) flush();
    }
    flush();
    transaction.commit();
    debug_log_lines(row_lines);
    if (progress) progress(total, total);
    return counts;
}

// Submits the added records, newest first, each with every column but id.
QString submit_to_master(MasterServices* services, const QString& table,
                         const QVector<qint64>& ids) {
    if (!master_is_connected(services) || ids.isEmpty()) return QString();
    int ok = 0;
    int failed = 0;
    try {
        auto conn = open_db();
        DbStatement stmt(
            *conn, QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(quote_identifier(table)));
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            stmt.reset();
            stmt.bind_all({*it});
            if (!stmt.step()) continue;
            const DbRow row = stmt.row();
            FieldList data;
            for (int c = 0; c < row.size(); ++c)
                if (row.names().at(c) != QStringLiteral("id"))
                    data.append({row.names().at(c), row[c]});
            if (services->submit_data_to_master(table, data).ok)
                ++ok;
            else
                ++failed;
        }
    } catch (const std::exception& e) {
        return QStringLiteral("同步主账号失败：") + QString::fromUtf8(e.what());
    }
    if (failed > 0)
        return QStringLiteral("%1条未同步到主账号（数据已保存本地，下次同步时重试）").arg(failed);
    return QStringLiteral("%1条已同步到主账号").arg(ok);
}

QString supported_labels(const RegisterPageInfo& page) {
    QStringList supported;
    for (const ModuleColumn& column : page.columns)
        if (!column.column.isEmpty()) supported << column.label;
    return supported.join(QStringLiteral(", "));
}

QString result_text(const ImportResult& result) {
    QString text = QStringLiteral("导入完成！\n新增：%1 条").arg(result.added);
    if (result.skipped > 0) text += QStringLiteral("\n跳过重复/示例：%1 条").arg(result.skipped);
    if (result.failed > 0) {
        text += QStringLiteral("\n失败：%1 条\n\n失败详情：").arg(result.failed);
        for (int i = 0; i < std::min<int>(MAX_SHOWN_DETAILS, int(result.details.size())); ++i)
            text += QLatin1Char('\n') + result.details.at(i);
        if (result.failed > MAX_SHOWN_DETAILS)
            text += QStringLiteral("\n...（共%1条失败，详见debug.log）").arg(result.failed);
    }
    if (!result.sync_suffix.isEmpty()) text += QStringLiteral("\n\n") + result.sync_suffix;
    return text;
}

ImportResult refused(ImportResult::Status status, TransferMessage::Kind kind, const QString& title,
                     const QString& text) {
    ImportResult result;
    result.status = status;
    result.message = {kind, title, text};
    return result;
}

}  // namespace

ImportResult import_register_file(const RegisterPageInfo& page, const QString& path,
                                  MasterServices* services, const TransferProgress& progress) {
    debug_log(
        LOG_PREFIX +
        QStringLiteral("开始导入，模块=%1, 表=%2, 文件=%3").arg(page.title, page.table_name, path));
    const auto failed = [](const QString& error) {
        return refused(ImportResult::Status::Failed, TransferMessage::Kind::Critical,
                       QStringLiteral("导入失败"), QStringLiteral("导入异常：") + error);
    };
    const QString extension = QFileInfo(path).suffix().toLower();
    std::optional<TableRows> rows;
    QString error;
    std::future<std::unique_ptr<EarlyStart>> early;
    if (extension == QStringLiteral("csv")) {
        rows = read_csv(path, &error);
    } else if (extension == QStringLiteral("xlsx")) {
        const auto start_early = [&page, &early](const QStringList& header) {
            if (!is_register_table(page.table_name)) return;
            try {
                early = std::async(std::launch::async, [&page, header] {
                    auto start = std::make_unique<EarlyStart>();
                    start->header = header;
                    start->columns = import_columns(page, header);
                    if (!start->columns.empty()) {
                        try {
                            start->walk = start_walk(page, start->columns.match.real);
                        } catch (...) {
                            start->walk_error = std::current_exception();
                        }
                    }
                    return start;
                });
            } catch (const std::system_error&) {  // no thread to be had: start after the read
            }
        };
        rows = read_xlsx_table(path, QString(), &error, start_early);
    } else {
        return refused(ImportResult::Status::Unsupported, TransferMessage::Kind::Warning,
                       QStringLiteral("格式不支持"),
                       QStringLiteral("不支持的文件格式：%1\n请使用 .xlsx 或 .csv 格式")
                           .arg(extension.isEmpty() ? QString() : QLatin1Char('.') + extension));
    }
    if (!rows) return failed(error);
    // Blank rows after the data (a sheet formatted far down) are no data rows.
    while (!rows->isEmpty() && is_blank_row(rows->last())) rows->removeLast();
    if (rows->size() < 2)
        return refused(ImportResult::Status::NoData, TransferMessage::Kind::Warning,
                       QStringLiteral("提示"),
                       QStringLiteral("文件中没有数据行（至少需要表头+1行数据）"));

    const QStringList& header = rows->first();
    if (!is_register_table(page.table_name))
        return failed(QStringLiteral("不是登记表：") + page.table_name);
    const QString mismatch_text =
        QStringLiteral(
            "未找到匹配的字段列。\n\n当前表头：%1\n\n支持的字段：%2\n\n"
            "请使用【下载模板】获取正确格式，或确保表头列名与系统字段一致。")
            .arg(header.join(QStringLiteral(", ")), supported_labels(page));
    // The early start counts only when it began from this very header; otherwise it is
    // dropped (its transaction rolled back) before the columns are matched again here.
    std::unique_ptr<EarlyStart> ready;
    if (early.valid()) {
        try {
            ready = early.get();
        } catch (const std::exception&) {  // no memory for the thread: start here instead
        }
        if (ready && ready->header != header) ready.reset();
    }
    const ImportColumns columns = ready ? std::move(ready->columns) : import_columns(page, header);
    for (const QString& line : columns.log_lines) debug_log(line);
    if (columns.empty())
        return refused(ImportResult::Status::HeaderMismatch, TransferMessage::Kind::Warning,
                       QStringLiteral("表头不匹配"), mismatch_text);

    ImportResult result;
    try {
        if (ready && ready->walk_error) std::rethrow_exception(ready->walk_error);
        WalkStart start = ready ? std::move(ready->walk) : start_walk(page, columns.match.real);
        const Counts counts =
            walk_rows(page, *rows, columns.match, columns.types, std::move(start), progress);
        result.added = counts.added;
        result.skipped = counts.skipped;
        result.failed = counts.failed;
        result.details = counts.details;
        result.added_ids = counts.added_ids;
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    result.status = ImportResult::Status::Done;
    debug_log(LOG_PREFIX + QStringLiteral("导入完成：新增=%1, 跳过重复=%2, 失败=%3")
                               .arg(result.added)
                               .arg(result.skipped)
                               .arg(result.failed));
    add_log(CURRENT_USER.get(), QStringLiteral("导入"),
            QStringLiteral("导入%1：新增%2条，跳过重复%3条，失败%4条")
                .arg(page.title)
                .arg(result.added)
                .arg(result.skipped)
                .arg(result.failed),
            page.title);
    result.sync_suffix = submit_to_master(services, page.table_name, result.added_ids);
    result.message = {TransferMessage::Kind::Information, QStringLiteral("导入结果"),
                      result_text(result)};
    return result;
}
