// Import of a spreadsheet into a register.
#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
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
#include <future>
#include <system_error>

namespace {

const QString LOG_PREFIX = QStringLiteral("[批量导入] ");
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
};

WalkStart start_walk(const RegisterPageInfo& page, const QList<ImportColumn>& real) {
    WalkStart start;
    start.conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
    start.transaction = std::make_unique<DbTransaction>(*start.conn);
    if (!real.isEmpty())
        start.duplicates =
            std::make_unique<DuplicateIndex>(start.conn->handle(), quoted_keys(real),
                                             quote_identifier(page.table_name), int(real.size()));
    return start;
}

// What can be done as soon as the header row is known, on a second thread while the rest of
// the workbook is read: planning the columns, taking the write lock and indexing the stored
// records (the longest part with a large table). Used only when the header it started from is
// the header the whole file gives.
struct EarlyStart {
    QStringList header;
    ImportPlan plan;
    WalkStart walk;
    std::exception_ptr walk_error;  // what start_walk threw: the import fails with it
};

// Rows are converted on a second thread, block by block, while this one hands them to the
// writer from the file's end.
ImportWriter::Counts walk_rows(const RegisterPageInfo& page, const TableRows& rows,
                               const ImportPlan& plan, WalkStart start,
                               const TransferProgress& progress, QList<UnknownGroup>* unknown) {
    QHash<QString, QString> group_ids;
    if (plan.group_by_name() >= 0)
        for (const DbRow& row : start.conn->query(
                 QStringLiteral("SELECT id, group_name FROM village_groups ORDER BY id")))
            group_ids.insert(row.text(1).trimmed(), row.text(0));
    *unknown = unknown_groups(rows, plan, group_ids);
    ImportRowConverter converter(plan, std::move(group_ids));
    ImportWriter writer(*start.conn, page.table_name, plan, start.duplicates.get());
    RowPreparer preparer(int(rows.size()) - 1, [&](int index, PreparedBlock& block) {
        converter.convert(rows.at(index), block);
    });

    const int column_count = int(plan.real.size());
    const ImportWriter::Customs no_customs;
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
            writer.flush();  // waiting rows point into the block that is let go now
            block = &preparer.block_of(done);
            failure_at = custom_at = 0;
        }
        const PreparedBlock::Row& prepared = block->rows[size_t(done % RowPreparer::BLOCK_ROWS)];
        const int row_number = index + 1;
        if (prepared.kind == PreparedBlock::BLANK) continue;
        if (prepared.kind == PreparedBlock::EXAMPLE) {
            writer.skip_example();
            continue;
        }
        if (prepared.kind == PreparedBlock::FAILED) {
            writer.refuse(row_number, block->failures.at(failure_at++));
            continue;
        }
        const RowView values = block->values(prepared, column_count);
        const auto& customs = plan.custom.isEmpty() ? no_customs : block->customs.at(custom_at++);
        if (writer.skip_duplicate(row_number, prepared.hash, values)) continue;
        writer.add(row_number, values, prepared.hash, customs, stamp);
    }
    QStringList row_lines;
    const ImportWriter::Counts counts = writer.finish(&row_lines);
    start.transaction->commit();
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
                    start->plan = plan_for(page, header);
                    if (!start->plan.empty()) {
                        try {
                            start->walk = start_walk(page, start->plan.real);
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
    const ImportPlan plan = ready ? std::move(ready->plan) : plan_for(page, header);
    for (const QString& line : plan.log_lines) debug_log(line);
    if (plan.empty())
        return refused(ImportResult::Status::HeaderMismatch, TransferMessage::Kind::Warning,
                       QStringLiteral("表头不匹配"), mismatch_text);

    ImportResult result;
    try {
        if (ready && ready->walk_error) std::rethrow_exception(ready->walk_error);
        WalkStart start = ready ? std::move(ready->walk) : start_walk(page, plan.real);
        const ImportWriter::Counts counts =
            walk_rows(page, *rows, plan, std::move(start), progress, &result.unknown_groups);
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
