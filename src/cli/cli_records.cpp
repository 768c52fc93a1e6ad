// list: a register as the register page lists it.
#include "cli/cli.h"

#include "core/current_user.h"
#include "core/database.h"
#include "core/module_registry.h"
#include "records/column_layout.h"
#include "records/register_listing.h"

#include <cstdio>

namespace {
// Tab-separated text: tabs, line breaks and backslashes inside a cell are escaped.
void append_cell(QByteArray& out, QByteArrayView utf8) {
    // A first pass checks for any character that needs escaping; a cell without one is appended in
    // one copy.
    bool plain = true;
    for (const char ch : utf8)
        if (ch == '\t' || ch == '\n' || ch == '\r' || ch == '\\') plain = false;
    if (plain) {
        out += utf8;
        return;
    }
    for (const char ch : utf8) {
        switch (ch) {
            // The escapes are reversible. A real tab becomes the two characters \t, and a
            // backslash is doubled, so C:\x becomes C:\\x and cannot be confused with an escape.
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += ch;
        }
    }
}

// The buffer is written to stdout and emptied for reuse, keeping its reserved capacity for the
// next rows.
void flush(QByteArray& out) {
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    out.clear();
}
}  // namespace

int cli_list(CliArgs& args) {
    const QString keyword = args.take_option(QStringLiteral("--keyword")).value_or(QString());
    // Without --user the current user's column layout is applied.
    const QString user = args.take_option(QStringLiteral("--user")).value_or(CURRENT_USER.get());
    const bool count_only = args.take_flag(QStringLiteral("--count"));
    const bool show_sql = args.take_flag(QStringLiteral("--sql"));
    if (args.args.size() != 1)
        return cli_fail(
            QStringLiteral("用法: list 模块名 [--keyword 关键词] [--user 用户] [--count] [--sql]"),
            CLI_USAGE);
    const ModuleEntry* module = find_module(args.args.first());
    if (!module) return cli_fail(QStringLiteral("未知模块: ") + args.args.first());

    const QList<ModuleColumn> columns =
        apply_column_layout(user, module->table, module->columns, module->columns);
    // With --sql the listing query is printed and not run; only whether the trimmed keyword is
    // non-empty affects the query built.
    if (show_sql) {
        auto conn = open_db();
        const ListingQuery query =
            build_listing_query(module->table, columns, table_columns(*conn, module->table),
                                !keyword.trimmed().isEmpty());
        std::printf("%s\n", query.sql.toUtf8().constData());
        return CLI_OK;
    }
    const auto listing = list_register(module->table, columns, keyword);
    if (!listing) return cli_fail(QStringLiteral("读取失败: ") + module->name);
    // With --count only the row count is printed, after the listing has been loaded.
    if (count_only) {
        std::printf("%d\n", listing->row_count());
        return CLI_OK;
    }
    QByteArray out;
    // The buffer is sized at 1 MiB and flushed once it passes 1 MiB minus 4096, so memory stays
    // near one buffer whatever the row count; a single larger row can still grow it.
    out.reserve(1 << 20);
    out += "id";
    // The header row is the id column followed by each layout label, joined by tabs; labels are
    // not escaped.
    for (const ModuleColumn& column : columns) out += '\t' + column.label.toUtf8();
    out += '\n';
    for (int row = 0; row < listing->row_count(); ++row) {
        // Each line starts with the record id, then each column's bytes for that row, escaped by
        // append_cell.
        out += QByteArray::number(listing->ids.at(row));
        for (int col = 0; col < listing->column_count(); ++col) {
            out += '\t';
            append_cell(out, listing->columns.at(col).bytes_at(row));
        }
        out += '\n';
        if (out.size() > (1 << 20) - 4096) flush(out);
    }
    flush(out);
    std::fflush(stdout);
    return CLI_OK;
}
