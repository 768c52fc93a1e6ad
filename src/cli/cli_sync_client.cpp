// sync connect / pull / download: a sub-account's mirror of its master without a desktop
// session (a headless mirror, and the way tests drive the client as a second process).
#include "cli/cli.h"

#include "core/config_store.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/paths.h"
#include "core/schema.h"
#include "sync/database_download.h"
#include "sync/sync_client.h"
#include "sync/sync_protocol.h"

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::ordered_json;

// One usage text serves all three verbs and is printed for any argument error.
const QString USAGE = QStringLiteral(
    "用法: sync connect --master IP:PORT [--secret KEY] | sync pull [--user NAME] | "
    "sync download --master IP:PORT");

// "IP:PORT" split; nullopt when the port is not a number in 1..65535.
std::optional<std::pair<QString, int>> split_master(const QString& text) {
    // The last colon separates the port; colon 0 (empty host) and -1 (no colon) are refused, e.g.
    // ":8888" and "8888".
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0) return std::nullopt;
    bool numeric = false;
    const int port = text.mid(colon + 1).toInt(&numeric);
    if (!numeric || port <= 0 || port > 65535) return std::nullopt;
    return std::make_pair(text.left(colon).trimmed(), port);
}

int sync_connect(CliArgs& args) {
    // A missing --master becomes an empty string, which split_master refuses, so the result is a
    // usage error.
    const auto master = split_master(args.take_option(QStringLiteral("--master")).value_or(QString()));
    const auto secret = args.take_option(QStringLiteral("--secret"));
    if (!master || !args.args.isEmpty()) return cli_fail(USAGE, CLI_USAGE);
    // --secret is optional; a given one must keep at least 4 characters after trimming, as
    // sync-secret set requires.
    if (secret && secret->trimmed().size() < 4)
        return cli_fail(QStringLiteral("同步密钥至少4个字符"), CLI_USAGE);
    init_db();
    // The writes run in order and stop at the first failure; values already written stay stored.
    if (!set_sys_config(QStringLiteral("master_ip"), master->first) ||
        !set_sys_config(QStringLiteral("master_port"), QString::number(master->second)) ||
        (secret && !set_sys_config(QStringLiteral("sync_secret"), secret->trimmed())))
        return cli_fail(QStringLiteral("保存失败"));
    // set_sys_config bypasses the cache, so the whole cache is cleared before the endpoint is read
    // back.
    invalidate_config_cache();
    // The probe uses the endpoint read from the stored settings for the current user, not the
    // parsed text.
    const OpResult probe = SyncClient(stored_master_endpoint(CURRENT_USER.get())).probe();
    json out;
    out["master_ip"] = to_std(master->first);
    out["master_port"] = master->second;
    out["reachable"] = probe.ok;
    if (!probe.ok) out["error"] = to_std(probe.message);
    cli_print_json(out);
    // An unreachable master gives CLI_FAILED, but the settings saved above remain.
    return probe.ok ? CLI_OK : CLI_FAILED;
}

int sync_pull(CliArgs& args) {
    // --user picks whose stored master endpoint is used; it defaults to the current user.
    const QString user = args.take_option(QStringLiteral("--user")).value_or(CURRENT_USER.get());
    if (!args.args.isEmpty()) return cli_fail(USAGE, CLI_USAGE);
    init_db();
    const MasterEndpoint master = stored_master_endpoint(user);
    if (master.ip.isEmpty())
        return cli_fail(QStringLiteral("未设置主账号地址，请先运行 sync connect --master IP:PORT"));
    const SyncClient client(master);
    // The heartbeat result is only reported; the pull runs even when it is false.
    const bool online = client.heartbeat();
    const PullReport report = client.pull_all();
    json out;
    out["online"] = online;
    out["logs_sent"] = report.logs_sent;
    json tables = json::object();
    json transferred = json::array();  // tables the master sent (not answered "unchanged")
    for (const TablePull& table : report.tables) {
        // A table counts as transferred when it was not answered "unchanged" and had no error.
        if (!table.unchanged && table.error.isEmpty()) transferred.push_back(to_std(table.table));
        // Tables with no row changes are left out of "tables" yet may still be listed in
        // "transferred".
        if (table.inserted + table.updated + table.deleted == 0) continue;
        tables[to_std(table.table)] = {
            {"inserted", table.inserted}, {"updated", table.updated}, {"deleted", table.deleted}};
    }
    out["tables"] = tables;
    out["transferred"] = transferred;
    out["sub_users_changed"] = report.sub_users_changed;
    out["resubmitted"] = report.resubmitted;
    json errors = json::array();
    for (const QString& error : report.errors) errors.push_back(to_std(error));
    out["errors"] = errors;
    cli_print_json(out);
    return report.ok ? CLI_OK : CLI_FAILED;
}

int sync_download(CliArgs& args) {
    const auto master = split_master(args.take_option(QStringLiteral("--master")).value_or(QString()));
    if (!master || !args.args.isEmpty()) return cli_fail(USAGE, CLI_USAGE);
    init_db();
    const DatabaseDownload done =
        download_master_database(master->first, master->second, get_sync_token(), DB_NAME());
    if (!done.ok) return cli_fail(done.error);
    json out;
    out["bytes"] = done.bytes;
    out["backup"] = to_std(done.backup_path);
    cli_print_json(out);
    return CLI_OK;
}
}  // namespace

int cli_sync_client(CliArgs& args) {
    // takeFirst removes the verb, so each sub-command sees only its own arguments.
    const QString verb = args.args.isEmpty() ? QString() : args.args.takeFirst();
    if (verb == QLatin1String("connect")) return sync_connect(args);
    if (verb == QLatin1String("pull")) return sync_pull(args);
    if (verb == QLatin1String("download")) return sync_download(args);
    return cli_fail(USAGE, CLI_USAGE);
}
