#pragma once
// Moving a register's records to and from spreadsheet files (xlsx or CSV, chosen by the path's
// ending): export of every record, the empty import template, and the import that skips rows
// equal to an existing record. The page asks for the file and shows the returned message; all
// the work, the log rows and the master submission happen here.

#include "core/app_context.h"
#include "core/module_registry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The page a transfer works for.
struct RegisterPageInfo {
    QString title;                        // module name: log rows, export sheet name
    QString table_name;                   // a register table
    QList<ModuleColumn> columns;          // effective columns, in order
    QList<ModuleColumn> default_columns;  // the module's own columns
    QString user_name;                    // whose stored layout the template follows
};

// The page's register for `user_name` as the page would show it: effective columns of the
// user's stored layout over the module's columns.
RegisterPageInfo register_page_info(const ModuleEntry& module, const QString& user_name);

// Rows done and rows in all; called every few hundred rows and once at the end. A progress
// dialog repaints from it (the transfer runs on the thread that calls it).
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// A message for the page to show, with its title.
struct TransferMessage {
    enum class Kind { Information, Warning, Critical };
    Kind kind = Kind::Information;
    QString title;
    QString text;
};

// Paths ending in ".csv" (any letter case) are CSV; every other path is xlsx.
bool is_csv_path(const QString& path);

// Default file names of the save dialogs: title + "_" + yyyyMMdd_HHmmss + ".xlsx", and
// title + "_导入模板.xlsx".
QString export_default_name(const QString& title, const QDateTime& now);
QString template_default_name(const QString& title);
inline const QString TRANSFER_FILE_FILTERS = QStringLiteral("Excel文件 (*.xlsx);;CSV文件 (*.csv)");
inline const QString IMPORT_FILE_FILTER = QStringLiteral("Excel/CSV文件 (*.xlsx *.csv)");

// ---- export ----

struct ExportResult {
    bool ok = false;
    int count = 0;
    QString error;
    TransferMessage message;  // "导出成功", "导出失败", or a warning naming the cut cells
    // xlsx only: cells whose text Excel cannot hold whole, as "记录ID 12 的“备注”".
    QStringList cut_cells;
};
// Every record, newest first, under the effective labels; values as stored text (custom
// columns from custom_data). A group id of resident and children is written as the group's
// name, so that the file imports back into the same groups. Writes the "导出" log row.
ExportResult export_register(const RegisterPageInfo& page, const QString& path,
                             const TransferProgress& progress = {});

class XlsxWriter;
// The same export as one sheet, named after the page's title, of a workbook that the caller
// saves; the number of records. Throws DbError when the table cannot be read; writes no log.
int write_register_sheet(const RegisterPageInfo& page, XlsxWriter& book, QStringList& cut_cells);

// ---- template ----

// The template's header: the stored layout of (user, table) including hidden entries, then
// default columns it lacks; without a stored layout the effective labels.
QStringList template_labels(const RegisterPageInfo& page);

struct TemplateResult {
    bool ok = false;
    QString error;
    TransferMessage message;  // "模板已生成", "生成失败", or the warning "没有可导入的字段"
};
TemplateResult write_import_template(const RegisterPageInfo& page, const QString& path);

// ---- import ----

// A header cell whose column is not imported, and why: "已隐藏" (a column of the table that the
// layout hides) or "不是本表字段".
struct SkippedHeader {
    QString header;
    QString reason;
};
// A group name of the file that is no village group's name: its rows were stored without a
// group ("0").
struct UnknownGroup {
    QString name;
    QList<int> rows;  // file row numbers (the header is row 1)
};

struct ImportResult {
    enum class Status {
        Done,            // the walk ran and was committed (maybe with failed rows)
        Unsupported,     // not .xlsx or .csv
        NoData,          // fewer than a header and one row
        HeaderMismatch,  // no header cell names a column of the page
        Failed,          // unreadable file or a database failure: nothing was written
    };
    Status status = Status::Failed;
    int added = 0;
    int skipped = 0;  // duplicates and example rows
    int failed = 0;
    QStringList details;                   // every failed row: "第{n}行：" + error
    QVector<qint64> added_ids;             // in insertion order (the file's last row first)
    QList<SkippedHeader> skipped_columns;  // file columns not imported, so the clerk can act
    QList<UnknownGroup> unknown_groups;    // group names not found, stored as no group
    QStringList id_warnings;               // file rows whose ID number cannot be right
    QString sync_suffix;                   // the master submission's text, empty without one
    TransferMessage message;               // what the page shows
};
// Reads the file and adds its rows to the page's table in one transaction, then submits the
// added records to a connected master. Rows are walked from the file's end, so its first row
// gets the highest id; row numbers in messages are file rows (the header is row 1).
ImportResult import_register_file(const RegisterPageInfo& page, const QString& path,
                                  MasterServices* services = nullptr,
                                  const TransferProgress& progress = {});
