// finance list/export and report list/export.
#include "cli/cli.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "finance/ledger.h"
#include "finance/money.h"
#include "finance/report_export.h"
#include "finance/report_store.h"
#include "office/csv_file.h"

#include <nlohmann/json.hpp>

namespace {
// Usage text shared by finance list and finance export; they print it when the count of positional
// arguments is wrong for the command.
const char* LEDGER_USAGE =
    "用法: finance list|export [FILE] [--dimension 日|周|月|季度] [--date YYYY-MM-DD] "
    "[--category 收入|支出] [--keyword K]";

// The filter of the options; a message for the clerk when one is not valid.
std::optional<LedgerFilter> ledger_filter(CliArgs& args, QString* error) {
    // Every take_option call removes its option from args, so after this function args.args holds
    // only the positional words the callers count.
    LedgerFilter filter;
    // With no --dimension the filter uses 月.
    filter.dimension =
        args.take_option(QStringLiteral("--dimension")).value_or(QStringLiteral("月"));
    // The error pointer is written without a null check, so callers must always pass one.
    if (!ledger_dimensions().contains(filter.dimension)) {
        *error = QStringLiteral("时间维度必须是 日、周、月 或 季度");
        return std::nullopt;
    }
    // With no --date the filter uses today's local date.
    filter.date = now_local().date();
    if (const auto date = args.take_option(QStringLiteral("--date"))) {
        // A text that does not parse in the yyyy-MM-dd form gives an invalid QDate, and the
        // message echoes the raw text back.
        filter.date = QDate::fromString(*date, QStringLiteral("yyyy-MM-dd"));
        if (!filter.date.isValid()) {
            *error = QStringLiteral("日期必须写作 YYYY-MM-DD：") + *date;
            return std::nullopt;
        }
    }
    // Besides 收入 and 支出, 全部 is also accepted here. With no --category, the filter keeps its
    // default category.
    if (const auto category = args.take_option(QStringLiteral("--category"))) {
        if (*category != QStringLiteral("收入") && *category != QStringLiteral("支出") &&
            *category != QStringLiteral("全部")) {
            *error = QStringLiteral("类别必须是 收入 或 支出");
            return std::nullopt;
        }
        filter.category = *category;
    }
    filter.keyword = args.take_option(QStringLiteral("--keyword")).value_or(QString());
    return filter;
}

// The filter is parsed before init_db and open_db, so a rejected option fails with a usage error
// without touching the database.
std::optional<LedgerListing> ledger_of(CliArgs& args, QString* error) {
    const auto filter = ledger_filter(args, error);
    if (!filter) return std::nullopt;
    init_db();
    auto conn = open_db();
    return load_ledger(*conn, *filter);
}

// A missing amount becomes JSON null rather than 0, so an empty amount stays distinct from a zero
// amount. Otherwise the cents go through cents_to_double.
nlohmann::ordered_json money_json(std::optional<qint64> cents) {
    return cents ? nlohmann::ordered_json(cents_to_double(*cents)) : nlohmann::ordered_json();
}
}  // namespace

int cli_finance_list(CliArgs& args) {
    QString error;
    const auto listing = ledger_of(args, &error);
    if (!listing) return cli_fail(error, CLI_USAGE);
    // The ledger is loaded before this check, so a stray positional word still costs one query
    // before the usage error.
    if (!args.args.isEmpty()) return cli_fail(QString::fromUtf8(LEDGER_USAGE), CLI_USAGE);
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const LedgerEntry& entry : listing->entries) {
        nlohmann::ordered_json item{{"id", entry.id},
                                    {"date", to_std(entry.record_date)},
                                    {"category", to_std(entry.category)},
                                    {"item_name", to_std(entry.item_name)},
                                    {"amount", money_json(entry.amount_cents)},
                                    {"handler", to_std(entry.handler)},
                                    {"remark", to_std(entry.remark)}};
        // An entry without an amount in cents shows amount null, and its stored text is added as
        // amount_text.
        if (!entry.amount_cents) item["amount_text"] = to_std(entry.amount_text);
        entries.push_back(item);
    }
    // Balance comes from balance_cents() and goes through the same null-or-double rule as income
    // and expense.
    cli_print_json({{"period",
                     {{"start", to_std(listing->range.start_text())},
                      {"end", to_std(listing->range.end_text())}}},
                    {"entries", entries},
                    {"income", money_json(listing->income_cents)},
                    {"expense", money_json(listing->expense_cents)},
                    {"balance", money_json(listing->balance_cents())}});
    return CLI_OK;
}

int cli_finance_export(CliArgs& args) {
    QString error;
    const auto listing = ledger_of(args, &error);
    if (!listing) return cli_fail(error, CLI_USAGE);
    // Exactly one positional word is needed, the CSV path; the options are already consumed by
    // ledger_of.
    if (args.args.size() != 1) return cli_fail(QString::fromUtf8(LEDGER_USAGE), CLI_USAGE);
    const QString path = args.args.first();
    // write_csv fills error on failure, and cli_fail then uses its default exit code, not
    // CLI_USAGE.
    if (!write_csv(path, ledger_export_rows(*listing), &error))
        return cli_fail(QStringLiteral("导出失败：") + error);
    cli_print_json({{"file", to_std(path)}, {"entries", listing->entries.size()}});
    return CLI_OK;
}

// Report amounts are plain cents, so they convert straight to doubles with no null case.
int cli_report_list(CliArgs& args) {
    if (!args.args.isEmpty()) return cli_fail(QStringLiteral("report list 不接受参数"), CLI_USAGE);
    init_db();
    auto conn = open_db();
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    for (const ReportSummary& report : list_reports(*conn))
        reports.push_back({{"id", report.id},
                           {"report_date", to_std(report.report_date)},
                           {"income_total", cents_to_double(report.income_cents)},
                           {"expense_total", cents_to_double(report.expense_cents)},
                           {"bank_balance", cents_to_double(report.balance_cents)},
                           {"created_at", to_std(report.created_at)}});
    cli_print_json(reports);
    return CLI_OK;
}

int cli_report_export(CliArgs& args) {
    bool ok = false;
    // value(0) returns an empty string when no words are given, so toLongLong fails and the usage
    // branch runs instead of an out-of-range access.
    const qint64 id = args.args.value(0).toLongLong(&ok);
    if (args.args.size() != 2 || !ok)
        return cli_fail(QStringLiteral("用法: report export 报账单ID FILE"), CLI_USAGE);
    init_db();
    auto conn = open_db();
    QStringList problems;
    const auto form = load_report(*conn, id, &problems);
    if (!form) return cli_fail(QStringLiteral("未找到该报账单"));
    // Each problem from load_report is reported through cli_fail, but the return value is dropped,
    // so the export still goes ahead with the loaded form.
    for (const QString& problem : problems) cli_fail(QStringLiteral("报账单数据有误：") + problem);
    // The output file is the second positional word. The template path is reported back alongside
    // it.
    const OpResult result = export_report(*form, report_template_path(), args.args.at(1));
    if (!result.ok) return cli_fail(QStringLiteral("导出失败：") + result.message);
    cli_print_json(
        {{"file", to_std(args.args.at(1))}, {"template", to_std(report_template_path())}});
    return CLI_OK;
}
