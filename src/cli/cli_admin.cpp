// user list/set/delete, modules and log: the administrator's pages "子账号管理", "功能管理" and
// "操作日志" for administrators without a desktop session, through the same functions and with
// the same log rows.
#include "cli/cli.h"

#include "admin/module_settings.h"
#include "admin/operation_log.h"
#include "admin/sub_accounts.h"
#include "core/current_user.h"
#include "core/enabled_modules.h"
#include "core/json_text.h"
#include "core/module_registry.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

// Turns a string list into a JSON array of strings in the same order; an empty list gives [].
Json list_json(const QStringList& items) {
    Json list = Json::array();
    for (const QString& item : items) list.push_back(to_std(item));
    return list;
}

// The account object printed by "user list" and "user set". ordered_json keeps insertion order, so
// the keys always print as id, username, role, active, modules.
Json account_json(const AccountRow& account) {
    return {{"id", account.id},
            {"username", to_std(account.username)},
            {"role", to_std(account.role)},
            {"active", account.active},
            {"modules", list_json(account.modules)}};
}

// Prints the message of a refused or failed action as the failure.
int report_failure(const UiResult& result) {
    // cli_fail prints the result's message after "错误: " and returns the default CLI_FAILED (1),
    // not the usage code.
    return cli_fail(result.message.text);
}

// The sub-account NAME, or the failure printed.
std::optional<AccountRow> sub_account_named(const QString& name, int* code) {
    // code is written only on a failure path; on success the caller's value is left as it was.
    const std::optional<AccountRow> account = find_account(name);
    if (!account) {
        *code = cli_fail(QStringLiteral("没有这个账号: ") + name);
        return std::nullopt;
    }
    // The role must equal "sub_user" exactly, so administrators and any other role are refused
    // here. This is what keeps "user set" and "user delete" from touching an administrator.
    if (account->role != QStringLiteral("sub_user")) {
        *code = cli_fail(QStringLiteral("只能修改子账号，") + name + QStringLiteral(" 是管理员"));
        return std::nullopt;
    }
    return account;
}

// A JSON list of module names, or the usage failure printed.
std::optional<QStringList> module_list_argument(const QString& text, const QString& what,
                                                int* code) {
    // A text that json_loads_list cannot read as a list fails with CLI_USAGE (2). "what" names the
    // argument in the message, for example "--modules 必须是 JSON 列表".
    const auto names = json_loads_list(text);
    if (!names) {
        *code = cli_fail(what + QStringLiteral(" 必须是 JSON 列表"), CLI_USAGE);
        return std::nullopt;
    }
    return names;
}
}  // namespace

// Extra words are a usage error. The database is prepared only after that check, and false is
// passed to list_accounts as the page's call would.
int cli_user_list(CliArgs& args) {
    if (!args.args.isEmpty()) return cli_fail(QStringLiteral("user list 不接受参数"), CLI_USAGE);
    cli_act_as_admin();
    Json out = Json::array();
    for (const AccountRow& account : list_accounts(false)) out.push_back(account_json(account));
    cli_print_json(out);
    return CLI_OK;
}

// Every option and flag is taken out of args first, so only NAME remains. For example, "user set
// li --enable --modules [\"a\"]" leaves args as ["li"], enable true and modules_text "[\"a\"]".
int cli_user_set(CliArgs& args) {
    const char* usage =
        "用法: user set NAME [--modules JSON列表] [--enable|--disable] [--password]";
    const auto modules_text = args.take_option(QStringLiteral("--modules"));
    const bool enable = args.take_flag(QStringLiteral("--enable"));
    const bool disable = args.take_flag(QStringLiteral("--disable"));
    const bool password_wanted = args.take_flag(QStringLiteral("--password"));
    // Refused when there is not exactly one NAME, when --enable and --disable are both given, or
    // when nothing would change.
    if (args.args.size() != 1 || (enable && disable) ||
        (!modules_text && !enable && !disable && !password_wanted))
        return cli_fail(QString::fromUtf8(usage), CLI_USAGE);
    int code = CLI_OK;
    std::optional<QStringList> modules;
    // The module list is parsed before cli_act_as_admin, so a malformed list fails with the usage
    // code without touching the database.
    if (modules_text) {
        modules = module_list_argument(*modules_text, QStringLiteral("--modules"), &code);
        if (!modules) return code;
    }
    cli_act_as_admin();
    const auto account = sub_account_named(args.args.first(), &code);
    if (!account) return code;
    // Modules and password go through a single edit_sub_account call. When --modules is absent,
    // modules stays nullopt; when --password is absent, an empty password is passed. The active
    // state is changed afterwards as a separate step, so an edit that succeeded stays in place if
    // the toggle then fails.
    if (modules || password_wanted) {
        QString password;
        if (password_wanted) {
            // The password is trimmed first, so a line of only spaces counts as empty. An empty
            // password is refused with CLI_FAILED, not the usage code.
            password = cli_read_password().trimmed();
            if (password.isEmpty()) return cli_fail(QStringLiteral("密码不能为空"));
        }
        const UiResult edited =
            edit_sub_account(account->id, modules, password, CURRENT_USER.get());
        if (!edited.ok) return report_failure(edited);
    }
    // enable carries the direction: true for --enable and false for --disable, since both cannot
    // be set at once.
    if (enable || disable) {
        const UiResult toggled = set_sub_account_active(account->id, enable, CURRENT_USER.get());
        if (!toggled.ok) return report_failure(toggled);
    }
    // The account is read again so the printed state includes the changes. If that lookup finds
    // nothing, the row read before the changes is printed instead.
    cli_print_json(account_json(find_account(account->username).value_or(*account)));
    return CLI_OK;
}

// Goes through the same sub-account check, so an administrator cannot be deleted with this
// command. On success it prints {"deleted": username}.
int cli_user_delete(CliArgs& args) {
    if (args.args.size() != 1) return cli_fail(QStringLiteral("用法: user delete NAME"), CLI_USAGE);
    cli_act_as_admin();
    int code = CLI_OK;
    const auto account = sub_account_named(args.args.first(), &code);
    if (!account) return code;
    const UiResult deleted = delete_sub_account(account->id, CURRENT_USER.get());
    if (!deleted.ok) return report_failure(deleted);
    cli_print_json({{"deleted", to_std(account->username)}});
    return CLI_OK;
}

// With no words the action is "show". The word count expected is 2 for "set", 0 for no words and 1
// otherwise. For example, "modules reset" is 1 word and passes, while "modules show x" is 2 words
// and is refused. Any action other than show, set or reset is also refused.
int cli_modules(CliArgs& args) {
    const QString action = args.args.value(0, QStringLiteral("show"));
    const bool with_value = action == QStringLiteral("set");
    if (args.args.size() != (with_value            ? 2
                             : args.args.isEmpty() ? 0
                                                   : 1) ||
        (action != QStringLiteral("show") && action != QStringLiteral("reset") && !with_value))
        return cli_fail(QStringLiteral("用法: modules [show|set JSON列表|reset]"), CLI_USAGE);
    cli_act_as_admin();
    if (action != QStringLiteral("show")) {
        int code = CLI_OK;
        // For "reset" the full module_names() list is saved. For "set" it is replaced by the
        // parsed list, and a parse failure returns the usage code already printed.
        std::optional<QStringList> names = module_names();
        if (with_value)
            names = module_list_argument(args.args.at(1), QStringLiteral("模块列表"), &code);
        if (!names) return code;
        const UiResult saved = save_module_settings(*names, CURRENT_USER.get());
        if (!saved.ok) return report_failure(saved);
    }
    // The state is read after any save, so the output shows the settings now in effect. hidden
    // holds the registry names missing from enabled, in registry order, and total counts MODULES.
    const QStringList enabled = get_enabled_modules();
    QStringList hidden;
    for (const QString& name : module_names())
        if (!enabled.contains(name)) hidden << name;
    cli_print_json({{"enabled", list_json(enabled)},
                    {"hidden", list_json(hidden)},
                    {"total", MODULES.size()}});
    return CLI_OK;
}

// If "--limit" is the last word with no value after it, take_option leaves it in args. The
// leftover-words check then rejects it as a usage error.
int cli_log(CliArgs& args) {
    const auto limit_text = args.take_option(QStringLiteral("--limit"));
    const auto type = args.take_option(QStringLiteral("--type"));
    const QString usage = QStringLiteral("用法: log [--limit N] [--type 类型]");
    if (!args.args.isEmpty()) return cli_fail(usage, CLI_USAGE);
    // Without --limit, LOG_PAGE_ROWS is used. "--limit 0", "--limit -3" or "--limit abc" fail with
    // the usage code. A missing --type is passed as an empty QString.
    int limit = LOG_PAGE_ROWS;
    if (limit_text) {
        bool ok = false;
        limit = limit_text->toInt(&ok);
        if (!ok || limit <= 0) return cli_fail(QStringLiteral("--limit 必须是正整数"), CLI_USAGE);
    }
    cli_act_as_admin();
    Json out = Json::array();
    for (const LogRow& row : recent_logs(limit, type.value_or(QString())))
        out.push_back({{"op_time", to_std(row.op_time)},
                       {"op_user", to_std(row.op_user)},
                       {"op_type", to_std(row.op_type)},
                       {"op_desc", to_std(row.op_desc)},
                       {"op_module", to_std(row.op_module)},
                       {"op_ip", to_std(row.op_ip)},
                       {"source_user", to_std(row.source_user)}});
    cli_print_json(out);
    return CLI_OK;
}
