// init, info and user add.
#include "cli/cli.h"

#include "accounts/accounts.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/module_registry.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/table_stats.h"
#include "maintenance/app_backup_import.h"
#include "core/version.h"

#include <termios.h>
#include <unistd.h>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

// On a terminal, a prompt goes to stderr and echo is turned off while one line is read. When stdin
// is piped, the line is read with no prompt and no terminal changes.
QString cli_read_password() {
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs("密码: ", stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        // Only ECHO is cleared, so line editing and Enter still behave normally while typing.
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        // The saved settings are restored right after reading, and a newline is printed because
        // the Enter key was not echoed.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', stderr);
    }
    // A trailing carriage return from CRLF input is stripped, so it does not become part of the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

namespace {
using json = nlohmann::ordered_json;

json table_list(SqliteConnection& conn) {
    json tables = json::array();
    // The underscore is escaped because _ is a LIKE wildcard. Without ESCAPE, a user table named
    // sqlite1 would also be excluded.
    for (const DbRow& row : conn.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
             "ESCAPE '\\' ORDER BY name")))
        tables.push_back(to_std(row.text(0)));
    return tables;
}
}  // namespace

// init reports the database path, its table names in name order and the number of registered
// modules after init_db has run.
int cli_init(CliArgs& args) {
    if (!args.args.isEmpty()) return cli_fail(QStringLiteral("init 不接受参数"), CLI_USAGE);
    init_db();
    auto conn = open_db();
    json out;
    out["database"] = to_std(DB_NAME());
    out["tables"] = table_list(*conn);
    out["modules"] = MODULES.size();
    cli_print_json(out);
    return CLI_OK;
}

int cli_info(CliArgs& args) {
    if (!args.args.isEmpty()) return cli_fail(QStringLiteral("info 不接受参数"), CLI_USAGE);
    json out;
    out["version"] = to_std(SYS_VERSION);
    out["data_dir"] = to_std(DB_DIR());
    out["database"] = to_std(DB_NAME());
    out["program_dir"] = to_std(get_app_dir());
    // info does not call init_db, and row counts are read through a read-only connection only when
    // the database file exists.
    const bool exists = QFileInfo(DB_NAME()).isFile();
    out["database_exists"] = exists;
    json counts = json::object();
    if (exists) {
        SqliteConnection conn(DB_NAME(), SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        for (const auto& [table, count] : nonempty_table_counts(conn))
            counts[to_std(table)] = count;
    }
    out["table_rows"] = counts;
    // Reported until the administrator restores or imports again: a script must not miss it.
    const QString interrupted = interrupted_import_notice();
    if (!interrupted.isEmpty()) out["interrupted_import"] = to_std(interrupted);
    cli_print_json(out);
    return CLI_OK;
}

int cli_user_add(CliArgs& args) {
    // Options are taken first, so the single remaining word is the user name, and --role is
    // mandatory.
    const auto role = args.take_option(QStringLiteral("--role"));
    const auto modules_text = args.take_option(QStringLiteral("--modules"));
    if (args.args.size() != 1 || !role)
        return cli_fail(
            QStringLiteral("用法: user add NAME --role admin|sub_user [--modules JSON列表]"),
            CLI_USAGE);
    // Without --modules the value stays nullopt, which is passed on as distinct from an explicit
    // empty list such as [].
    std::optional<QStringList> modules;
    if (modules_text) {
        modules = json_loads_list(*modules_text);
        if (!modules) return cli_fail(QStringLiteral("--modules 必须是 JSON 列表"), CLI_USAGE);
        // Each name must be a registered module or the literal 自定义表单; the first unknown name ends
        // the command.
        for (const QString& name : *modules)
            if (!find_module(name) && name != QStringLiteral("自定义表单"))
                return cli_fail(QStringLiteral("未知模块: ") + name, CLI_USAGE);
    }
    init_db();
    // The password is read only after every argument has been validated, so a bad command line
    // never prompts.
    const QString password = cli_read_password();
    const AccountResult result = create_account(args.args.first(), password, *role, modules);
    if (!result.ok) return cli_fail(result.message);
    json out;
    out["id"] = result.id;
    // The user name in the output is trimmed.
    out["username"] = to_std(args.args.first().trimmed());
    out["role"] = to_std(*role);
    cli_print_json(out);
    return CLI_OK;
}
