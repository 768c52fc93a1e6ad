// dashboard: the home page's content for one account, as JSON.
#include "cli/cli.h"

#include "core/session.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "dashboard/dashboard_data.h"

#include <nlohmann/json.hpp>

namespace {
// Turns chart metrics into an array of {id, label, count} objects in the same order.
nlohmann::ordered_json metrics_json(const QList<ChartMetric>& metrics) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ChartMetric& metric : metrics)
        list.push_back(
            {{"id", to_std(metric.id)}, {"label", to_std(metric.label)}, {"count", metric.count}});
    return list;
}
}  // namespace

// init_db runs here directly, so a failure to bring the database up to date surfaces as an
// exception that run_cli reports. Without --user, the administrator with the lowest id is used.
int cli_dashboard(CliArgs& args) {
    const auto user = args.take_option(QStringLiteral("--user"));
    if (!args.args.isEmpty())
        return cli_fail(QStringLiteral("用法: dashboard [--user 用户]"), CLI_USAGE);
    init_db();
    std::optional<DbRow> account;
    {
        // The connection belongs to this block and is released before the dashboard is loaded.
        auto conn = open_db();
        account = user
                      ? conn->query_one(QStringLiteral("SELECT id, username, role, enabled_modules "
                                                       "FROM sys_user WHERE username = ?"),
                                        {*user})
                      : conn->query_one(QStringLiteral(
                            "SELECT id, username, role, enabled_modules FROM sys_user "
                            "WHERE role = 'admin' ORDER BY id LIMIT 1"));
    }
    // The message depends on the cause: a named account was not found, or no administrator account
    // exists.
    if (!account)
        return cli_fail(user ? QStringLiteral("账号不存在: ") + *user
                             : QStringLiteral("没有管理员账号，请用 --user 指定账号"));
    // The columns are read by position from the SELECT: username (1), role (2), enabled_modules
    // (3) passed as the raw value, and id (0).
    const Session session =
        make_session(account->text(1), account->text(2), (*account)[3], (*account)[0].toLongLong());
    const DashboardData data = load_dashboard(dashboard_viewer(session));

    nlohmann::ordered_json out;
    out["user"] = to_std(session.user);
    out["role"] = to_std(session.role);
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (const StatCard& stat : data.cards)
        cards.push_back({{"id", to_std(stat.card.id)},
                         {"label", to_std(stat.card.label)},
                         {"module", to_std(stat.card.target_module)},
                         {"count", stat.count}});
    out["cards"] = cards;
    out["total"] = data.total;
    out["bar_chart"] = metrics_json(data.bar);
    out["pie_chart"] = metrics_json(data.pie);
    nlohmann::ordered_json shortcuts = nlohmann::ordered_json::array();
    for (const ShortcutTile& tile : data.shortcuts) shortcuts.push_back(to_std(tile.module));
    out["shortcuts"] = shortcuts;
    nlohmann::ordered_json duty = nlohmann::ordered_json::array();
    for (const QString& line : data.duty.lines) duty.push_back(to_std(line));
    out["duty"] = duty;
    // duty_error appears in the output only when the duty lines reported an error; otherwise the
    // key is absent.
    if (!data.duty.error.isEmpty()) out["duty_error"] = to_std(data.duty.error);
    cli_print_json(out);
    return CLI_OK;
}
