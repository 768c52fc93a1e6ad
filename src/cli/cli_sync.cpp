// serve and sync-secret: the LAN sync server without a desktop session, and its secret.
#include "cli/cli.h"

#include "core/config_store.h"
#include "core/current_user.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "sync/sync_protocol.h"
#include "sync/sync_server.h"

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::ordered_json;
}

int cli_serve(CliArgs& args) {
    const auto port_option = args.take_option(QStringLiteral("--port"));
    const bool local_only = args.take_flag(QStringLiteral("--local-only"));
    if (!args.args.isEmpty())
        return cli_fail(QStringLiteral("serve 不认识的参数: ") + args.args.join(QLatin1Char(' ')),
                        CLI_USAGE);
    init_db();
    // The port is --port, else the stored sync_port, else "8888", and stays text for
    // launch_sync_server.
    const QString port_text = port_option.value_or(
        get_sys_config(QStringLiteral("sync_port")).value_or(QStringLiteral("8888")));

    // SIGINT and SIGTERM are taken by sigwait below: block them before any thread starts so
    // that no server thread receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // An empty secret stops serve before any server object is created.
    if (get_sync_secret().isEmpty()) return cli_fail(QStringLiteral("无法读取或生成同步密钥"));
    SyncServer server;
    const SyncLaunch launch =
        launch_sync_server(server, port_text, !local_only, CURRENT_USER.get());
    if (!launch.ok) return cli_fail(launch.error_message);
    // Messages go to stderr so that stdout carries only the JSON documents.
    if (!launch.switch_message.isEmpty())
        std::fprintf(stderr, "%s\n", launch.switch_message.toUtf8().constData());

    json out;
    out["status"] = "running";
    out["bind"] = to_std(launch.host);
    out["port"] = launch.port;
    json addresses = json::array();
    // With --local-only only the loopback address is listed; otherwise every address
    // get_all_local_ips returns.
    if (local_only) {
        addresses.push_back("127.0.0.1");
    } else {
        for (const QString& ip : get_all_local_ips()) addresses.push_back(to_std(ip));
    }
    out["addresses"] = addresses;
    cli_print_json(out);

    int signal_number = 0;
    // Blocks this thread until SIGINT or SIGTERM arrives; since both are blocked, they are
    // delivered here instead of ending the process.
    sigwait(&stop_signals, &signal_number);
    shutdown_sync_server(server, CURRENT_USER.get());
    json stopped;
    stopped["status"] = "stopped";
    // The set holds only SIGINT and SIGTERM, so anything that is not SIGINT is SIGTERM.
    stopped["signal"] = signal_number == SIGINT ? "SIGINT" : "SIGTERM";
    cli_print_json(stopped);
    return CLI_OK;
}

int cli_sync_secret(CliArgs& args) {
    // No arguments means "show".
    const QString verb = args.args.isEmpty() ? QStringLiteral("show") : args.args.first();
    // "show" followed by anything else falls through to the usage error.
    if (verb == QLatin1String("show") && args.args.size() <= 1) {
        init_db();
        const QString secret = get_sync_secret();
        if (secret.isEmpty()) return cli_fail(QStringLiteral("无法读取或生成同步密钥"));
        json out;
        out["sync_secret"] = to_std(secret);
        out["token"] = to_std(sync_token_for(secret));
        cli_print_json(out);
        return CLI_OK;
    }
    if (verb == QLatin1String("set") && args.args.size() == 2) {
        // The value is trimmed before both checks, so "  ab  " becomes "ab", two characters, and
        // is refused.
        const QString secret = args.args.at(1).trimmed();
        if (secret.isEmpty()) return cli_fail(QStringLiteral("同步密钥不能为空"), CLI_USAGE);
        if (secret.size() < 4) return cli_fail(QStringLiteral("同步密钥至少4个字符"), CLI_USAGE);
        // The database is opened only after the value has passed validation.
        init_db();
        if (!set_sys_config(QStringLiteral("sync_secret"), secret))
            return cli_fail(QStringLiteral("保存失败"));
        // set_sys_config writes through its own connection and bypasses the configuration cache,
        // so the cached secret is dropped here.
        invalidate_config_cache(QStringLiteral("sync_secret"));
        json out;
        out["sync_secret"] = to_std(secret);
        // The token is derived from the new secret and printed with it.
        out["token"] = to_std(sync_token_for(secret));
        cli_print_json(out);
        return CLI_OK;
    }
    return cli_fail(QStringLiteral("用法: sync-secret [show|set VALUE]"), CLI_USAGE);
}
