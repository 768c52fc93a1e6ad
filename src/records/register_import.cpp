// Import of a spreadsheet into a register.
#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/household_change_marker.h"
#include "core/logs.h"
#include "office/csv_file.h"
#include "office/xlsx_reader.h"
#include "records/column_layout.h"
#include "records/import_plan.h"
#include "records/import_row_converter.h"
#include "records/import_rows.h"
#include "records/import_writer.h"
#include "records/register_transfer.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <exception>

namespace {

const QString LOG_PREFIX = QStringLiteral("[批量导入] ");
// Limits the failure details and ID-number warnings listed in the result text; the rest are only
// counted.
constexpr int MAX_SHOWN_DETAILS = 10;

// The plan for the file's header, fitted to the table's declared columns; when reading them
// fails that is only logged.
ImportPlan plan_for(const RegisterPageInfo& page, const QStringList& header) {
    ImportPlan plan = match_import_header(page, header);
    if (plan.empty()) return plan;
    try {
        auto conn = open_db();
        QHash<QString, QString> types;
        for (const DbRow& row : conn->query(
                 QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {page.table_name}))
            types.insert(row.text(0), row.text(1));
        fit_import_plan(plan, types);
    } catch (const std::exception& e) {
        plan.log_lines << LOG_PREFIX + QStringLiteral("检查表的列失败：") +
                              QString::fromUtf8(e.what());
    }
    return plan;
}

// The walk's connection, in its transaction, with the index of the records stored before it.
struct WalkStart {
    std::unique_ptr<SqliteConnection> conn;
    std::unique_ptr<DbTransaction> transaction;
    std::unique_ptr<DuplicateIndex> duplicates;
    bool marker_paused = false;  // the household change marker's insert trigger is away
    // Rolls back and closes, in the order the parts depend on each other.
    void drop() {
        duplicates.reset();
        transaction.reset();
        conn.reset();
    }
};

// The connection uses the long busy timeout, and the transaction is opened before anything is
// read. The household marker is paused inside that transaction, and its result is kept so
// walk_rows resumes it before commit.
WalkStart start_walk(const RegisterPageInfo& page, const ImportPlan& plan) {
    const QList<ImportColumn>& real = plan.real;
    WalkStart start;
    start.conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
    start.transaction = std::make_unique<DbTransaction>(*start.conn);
    start.marker_paused = pause_household_insert_marker(*start.conn, page.table_name);
    if (!real.isEmpty()) {
        // The key of the stored records looked at: an ID number tells people apart best.
        QStringList columns;
        // The key is the first ID-number column, or column 0 when there is none. For real columns
        // (name, idcard, phone) with only idcard an ID number, key becomes 1.
        int key = 0;
        for (int i = 0; i < real.size(); ++i) {
            columns << quote_identifier(real.at(i).key);
            if (real.at(i).id_number && !real.at(key).id_number) key = i;
        }
        start.duplicates = std::make_unique<DuplicateIndex>(
            start.conn->handle(), columns, quote_identifier(page.table_name), key, plan.read_back);
    }
    return start;
}

// Takes the file's rows as they are read. The header row gives the plan; from then on the
// walk's start is taken (the write lock and the index of the stored records) and every data
// row is made ready for the database and put aside, so that no row is held as text. Whatever
// fails here is kept for later: a file that cannot be read, has no data or names no column is
// reported as such first.
class ImportFeed : public SheetRowSink {
public:
    // Keeps a reference to the page, so the page must outlive the feed.
    explicit ImportFeed(const RegisterPageInfo& page) : m_page(page) {}

    // Index 0 is the header row. If the first row delivered has another index, the header is taken
    // as empty and the plan matches nothing.
    void row(int index, const TextRow& cells) override {
        if (!m_header_seen) take_header(index == 0 ? cells : TextRow());
        if (index == 0) return;
        // Row numbers passed on are index + 1, counting from 1 as a spreadsheet does. Only rows
        // that convert successfully are noted in the duplicate index and move last_data_index.
        if (m_converter) {
            if (m_converter->convert(index + 1, cells, rows->filling())) {
                // The new row is noted in the index before row_added(), while it is still the last
                // row of the filling block.
                if (walk.duplicates)
                    walk.duplicates->note(rows->filling(), rows->filling().rows.back());
                rows->row_added();
                last_data_index = index;
            }
        } else if (!is_blank_row(cells)) {
            last_data_index = index;
        }
    }
    // Drops all state, including the walk's transaction and connection, so that a new pass takes
    // its header and walk start afresh.
    bool restart() override {
        m_converter.reset();
        rows.reset();
        walk.drop();
        walk_error = nullptr;
        plan = {};
        header.clear();
        m_header_seen = false;
        last_data_index = 0;
        return true;
    }

    QStringList header;
    ImportPlan plan;
    WalkStart walk;
    std::exception_ptr walk_error;  // what taking the walk's start threw: the import fails with it
    std::unique_ptr<PreparedRows> rows;
    int last_data_index = 0;  // of the last row that is not blank; 0 when there is none
    // Returns a static empty list when there is no converter, so a valid reference is always
    // returned.
    const QList<UnknownGroup>& unknown_groups() const {
        static const QList<UnknownGroup> none;
        return m_converter ? m_converter->unknown_groups() : none;
    }
    QStringList id_warnings() const {
        return m_converter ? m_converter->id_warnings() : QStringList();
    }

private:
    // For a table that is not a register, no plan is made; import_register_file reports that after
    // reading. Anything thrown while taking the walk's start is stored in walk_error and rethrown
    // only after the data and header checks.
    void take_header(const TextRow& cells) {
        m_header_seen = true;
        header = cells.to_strings();
        if (!is_register_table(m_page.table_name)) return;
        plan = plan_for(m_page, header);
        if (plan.empty()) return;
        try {
            walk = start_walk(m_page, plan);
            QHash<QString, QString> group_ids;
            // Group ids are read only when the plan maps a group column by name, keyed by the
            // trimmed name. When two groups share a name, the later id in id order wins.
            if (plan.group_by_name() >= 0)
                for (const DbRow& row : walk.conn->query(
                         QStringLiteral("SELECT id, group_name FROM village_groups ORDER BY id")))
                    group_ids.insert(row.text(1).trimmed(), row.text(0));
            rows = std::make_unique<PreparedRows>();
            m_converter = std::make_unique<ImportRowConverter>(plan, group_ids);
        } catch (...) {
            walk_error = std::current_exception();
            walk.drop();
        }
    }

    const RegisterPageInfo& m_page;
    bool m_header_seen = false;
    std::unique_ptr<ImportRowConverter> m_converter;
};

// The rows are handed to the writer from the file's end.
ImportWriter::Counts walk_rows(const RegisterPageInfo& page, ImportFeed& feed,
                               const TransferProgress& progress) {
    const ImportPlan& plan = feed.plan;
    // The duplicate index is loaded only now, after every file row was noted during reading.
    if (feed.walk.duplicates) feed.walk.duplicates->load();
    ImportWriter writer(*feed.walk.conn, page.table_name, plan, feed.walk.duplicates.get());
    const int column_count = int(plan.real.size());
    QList<QByteArray> custom_keys;
    for (const ImportColumn& column : plan.custom) custom_keys << column.key.toUtf8();
    QByteArray stamp;
    const qint64 total = feed.last_data_index;
    qint64 walked = 0;
    const PreparedBlock* block = nullptr;
    while (true) {
        // The first pass has nothing waiting; on later passes the waiting rows are written before
        // their block is released by take_last.
        writer.flush();  // waiting rows point into the block that is let go now
        if (!feed.rows->take_last(block)) break;
        for (auto row = block->rows.crbegin(); row != block->rows.crend(); ++row) {
            // The post-increment makes row 0 qualify, so a stamp is set before the first add.
            if (walked++ % 256 == 0) {
                // The change stamp has a resolution of one second: read the clock now and then.
                stamp = get_sync_stamp().toUtf8();
                // The total is the last data row's index. For total 1000, the last row (number
                // 1001) reports 0 and the first data row (number 2) reports 999, so progress grows
                // as the walk moves up.
                if (progress) progress(total - (row->number - 1), total);
            }
            if (row->kind == PreparedBlock::EXAMPLE) {
                writer.skip_example();
                continue;
            }
            if (row->kind == PreparedBlock::FAILED) {
                const std::string_view error = block->value(*row, 0);
                writer.refuse(row->number,
                              QString::fromUtf8(error.data(), qsizetype(error.size())));
                continue;
            }
            const RowView values = block->values(*row, column_count);
            ImportWriter::Customs customs;
            // Custom values follow the real columns in the prepared row, in plan.custom order.
            // Empty ones are not stored.
            for (int i = 0; i < custom_keys.size(); ++i) {
                const std::string_view value = block->value(*row, column_count + i);
                if (!value.empty())
                    customs.append(
                        {custom_keys.at(i), QByteArray(value.data(), qsizetype(value.size()))});
            }
            // A duplicate of a stored row or of a row already written is counted as skipped and
            // not added.
            if (writer.skip_duplicate(row->number, row->hash, values)) continue;
            writer.add(row->number, values, row->hash, customs, stamp);
        }
    }
    QStringList row_lines;
    const ImportWriter::Counts counts = writer.finish(&row_lines);
    // The marker is resumed before the commit, so resuming belongs to the same transaction as the
    // rows.
    if (feed.walk.marker_paused) resume_household_insert_marker(*feed.walk.conn, page.table_name);
    feed.walk.transaction->commit();
    // Per-row log lines are written only after the commit succeeded.
    debug_log_lines(row_lines);
    if (progress) progress(total, total);
    return counts;
}

// Submits the added records, newest first, each with every column but id.
QString submit_to_master(MasterServices* services, const QString& table,
                         const QVector<qint64>& ids) {
    if (!services || ids.isEmpty()) return QString();
    if (!services->master_connected()) {
        services->keep_unsent(table, ids);
        return QString();
    }
    int ok = 0;
    int failed = 0;
    QVector<qint64> unsent;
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
            if (services->submit_data_to_master(table, data).ok) {
                ++ok;
            } else {
                ++failed;
                unsent << *it;
            }
        }
        services->keep_unsent(table, unsent);
    } catch (const std::exception& e) {
        // If an exception interrupts the loop, its text becomes the suffix.
        return QStringLiteral("同步主账号失败：") + QString::fromUtf8(e.what());
    }
    if (failed > 0)
        return QStringLiteral("%1条未同步到主账号（数据已保存本地，下次同步时重试）").arg(failed);
    return QStringLiteral("%1条已同步到主账号").arg(ok);
}

// Lists the page columns that have a key, since only those can match a header; it is used in the
// header-mismatch message.
QString supported_labels(const RegisterPageInfo& page) {
    QStringList supported;
    for (const ModuleColumn& column : page.columns)
        if (!column.column.isEmpty()) supported << column.label;
    return supported.join(QStringLiteral(", "));
}

// Builds the text for the "导入结果" dialog. Each section appears only when it has entries, and the
// sync suffix comes last.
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
    if (!result.skipped_columns.isEmpty()) {
        text += QStringLiteral("\n\n以下列未导入：");
        for (const SkippedHeader& skipped : result.skipped_columns)
            text += QStringLiteral("\n「%1」：%2").arg(skipped.header, skipped.reason);
    }
    if (!result.unknown_groups.isEmpty()) {
        text += QStringLiteral("\n\n以下组名不在村组管理中，这些行已记为未分组：");
        for (const UnknownGroup& group : result.unknown_groups) {
            QStringList rows;
            for (const int row : group.rows) rows << QString::number(row);
            text +=
                QStringLiteral("\n「%1」：第%2行").arg(group.name, rows.join(QStringLiteral("、")));
        }
    }
    if (!result.id_warnings.isEmpty()) {
        text += QStringLiteral("\n\n以下身份证号可能有误（已照常导入，请核对）：");
        for (int i = 0; i < std::min<int>(MAX_SHOWN_DETAILS, int(result.id_warnings.size())); ++i)
            text += QLatin1Char('\n') + result.id_warnings.at(i);
        if (result.id_warnings.size() > MAX_SHOWN_DETAILS)
            text += QStringLiteral("\n...（共%1条）").arg(result.id_warnings.size());
    }
    if (!result.sync_suffix.isEmpty()) text += QStringLiteral("\n\n") + result.sync_suffix;
    return text;
}

// A result carrying only a status and its dialog message, with all counts zero.
ImportResult refused(ImportResult::Status status, TransferMessage::Kind kind, const QString& title,
                     const QString& text) {
    ImportResult result;
    result.status = status;
    result.message = {kind, title, text};
    return result;
}

}  // namespace

// The checks run in a fixed order: extension, reading, data rows, register table, header match,
// walk start, then the walk. Every outcome after a successful walk is "Done", even when rows
// failed.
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
    if (extension != QStringLiteral("csv") && extension != QStringLiteral("xlsx"))
        return refused(ImportResult::Status::Unsupported, TransferMessage::Kind::Warning,
                       QStringLiteral("格式不支持"),
                       QStringLiteral("不支持的文件格式：%1\n请使用 .xlsx 或 .csv 格式")
                           .arg(extension.isEmpty() ? QString() : QLatin1Char('.') + extension));
    ImportFeed feed(page);
    QString error;
    bool read = false;
    try {
        if (extension == QStringLiteral("csv")) {
            int index = 0;
            TextRow cells;
            // One TextRow is reused for every CSV row. Indexes start at 0, so the first line is
            // the header.
            read = read_csv_rows(path, &error, [&](const QStringList& row) {
                cells.assign(row);
                feed.row(index++, cells);
            });
        } else {
            read = read_xlsx_rows(path, QString(), feed, &error);
        }
    } catch (const std::exception& e) {  // the rows' temporary file failed
        return failed(QString::fromUtf8(e.what()));
    }
    if (!read) return failed(error);
    // Blank rows after the data (a sheet formatted far down) are no data rows.
    if (feed.last_data_index == 0)
        return refused(ImportResult::Status::NoData, TransferMessage::Kind::Warning,
                       QStringLiteral("提示"),
                       QStringLiteral("文件中没有数据行（至少需要表头+1行数据）"));

    if (!is_register_table(page.table_name))
        return failed(QStringLiteral("不是登记表：") + page.table_name);
    const ImportPlan& plan = feed.plan;
    for (const QString& line : plan.log_lines) debug_log(line);
    if (plan.empty())
        return refused(ImportResult::Status::HeaderMismatch, TransferMessage::Kind::Warning,
                       QStringLiteral("表头不匹配"),
                       QStringLiteral("未找到匹配的字段列。\n\n当前表头：%1\n\n支持的字段：%2\n\n"
                                      "请使用【下载模板】获取正确格式，或确保表头列名与系统字段"
                                      "一致。")
                           .arg(feed.header.join(QStringLiteral(", ")), supported_labels(page)));

    ImportResult result;
    try {
        // A failure to take the walk's start surfaces here, after the data and header checks, as
        // "导入异常".
        if (feed.walk_error) std::rethrow_exception(feed.walk_error);
        // Unknown groups and ID warnings were gathered while rows were converted during reading,
        // so they are available before the walk.
        result.unknown_groups = feed.unknown_groups();
        result.id_warnings = feed.id_warnings();
        const ImportWriter::Counts counts = walk_rows(page, feed, progress);
        result.added = counts.added;
        result.skipped = counts.skipped;
        result.failed = counts.failed;
        result.details = counts.details;
        result.added_ids = counts.added_ids;
        result.skipped_columns = plan.skipped;
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    result.status = ImportResult::Status::Done;
    debug_log(LOG_PREFIX + QStringLiteral("导入完成：新增=%1, 跳过重复=%2, 失败=%3")
                               .arg(result.added)
                               .arg(result.skipped)
                               .arg(result.failed));
    // The operation log row is written only after the walk committed.
    add_log(CURRENT_USER.get(), QStringLiteral("导入"),
            QStringLiteral("导入%1：新增%2条，跳过重复%3条，失败%4条")
                .arg(page.title)
                .arg(result.added)
                .arg(result.skipped)
                .arg(result.failed),
            page.title);
    // Submission to the master comes after the local commit and log, so a sync failure only adds a
    // suffix to the message.
    result.sync_suffix = submit_to_master(services, page.table_name, result.added_ids);
    result.message = {TransferMessage::Kind::Information, QStringLiteral("导入结果"),
                      result_text(result)};
    return result;
}
