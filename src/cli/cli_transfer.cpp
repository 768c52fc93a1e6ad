// import, export and template: a register to and from spreadsheet files, as the register page
// does it for the administrator (or the account named by --user).
#include "cli/cli.h"

#include "core/current_user.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/module_registry.h"
#include "core/schema.h"
#include "records/register_transfer.h"

#include <nlohmann/json.hpp>

namespace {

// What parse_target returns: module points into the registry and is non-null whenever a Target is
// returned.
struct Target {
    const ModuleEntry* module = nullptr;
    QString path;
};

// The module and the file of "COMMAND MODULE FILE [--user NAME]"; sets the acting user.
std::optional<Target> parse_target(CliArgs& args, const char* command, int* exit_code) {
    // --user is taken first, so exactly MODULE and FILE must remain.
    const std::optional<QString> user = args.take_option(QStringLiteral("--user"));
    // Each failure stores cli_fail's exit code in *exit_code and returns nullopt; the caller
    // returns that code.
    if (args.args.size() != 2) {
        *exit_code = cli_fail(
            QStringLiteral("用法: %1 模块名 文件 [--user 用户]").arg(QString::fromLatin1(command)),
            CLI_USAGE);
        return std::nullopt;
    }
    Target target;
    target.module = find_module(args.args.at(0));
    target.path = args.args.at(1);
    if (!target.module) {
        *exit_code = cli_fail(QStringLiteral("未知模块: ") + args.args.at(0));
        return std::nullopt;
    }
    // The database is opened only after the arguments and the module name have been checked.
    init_db();
    auto conn = open_db();
    QString name;
    if (user) {
        // A named account must exist in sys_user; otherwise the command fails and the acting user
        // is left unchanged.
        if (conn->query_one(QStringLiteral("SELECT 1 FROM sys_user WHERE username = ?"), {*user}))
            name = *user;
        else {
            *exit_code = cli_fail(QStringLiteral("账号不存在: ") + *user);
            return std::nullopt;
        }
    } else {
        // Without --user the acting account is the admin with the lowest id; with no admin at all,
        // the current user is kept.
        const QVariant admin = conn->scalar(QStringLiteral(
            "SELECT username FROM sys_user WHERE role = 'admin' ORDER BY id LIMIT 1"));
        name = admin.isNull() ? CURRENT_USER.get() : admin.toString();
    }
    // This sets the process-wide acting user, which register_page_info and the transfer below then
    // read.
    CURRENT_USER.set(name);
    return target;
}

nlohmann::ordered_json message_json(const TransferMessage& message) {
    return {{"title", to_std(message.title)}, {"text", to_std(message.text)}};
}

}  // namespace

int cli_import(CliArgs& args) {
    // The initial value is never returned: parse_target sets code on every path that returns
    // nullopt.
    int code = CLI_OK;
    const auto target = parse_target(args, "import", &code);
    if (!target) return code;
    const RegisterPageInfo page = register_page_info(*target->module, CURRENT_USER.get());
    const ImportResult result = import_register_file(page, target->path);
    // Any status other than Done fails with only the message text; no counts are printed.
    if (result.status != ImportResult::Status::Done) return cli_fail(result.message.text);
    nlohmann::ordered_json out;
    out["added"] = result.added;
    out["skipped"] = result.skipped;
    out["failed"] = result.failed;
    nlohmann::ordered_json details = nlohmann::ordered_json::array();
    for (const QString& detail : result.details) details.push_back(to_std(detail));
    out["details"] = details;
    out["message"] = message_json(result.message);
    nlohmann::ordered_json skipped_columns = nlohmann::ordered_json::array();
    for (const SkippedHeader& skipped : result.skipped_columns)
        skipped_columns.push_back(
            {{"header", to_std(skipped.header)}, {"reason", to_std(skipped.reason)}});
    out["skipped_columns"] = skipped_columns;
    nlohmann::ordered_json unknown_groups = nlohmann::ordered_json::array();
    for (const UnknownGroup& group : result.unknown_groups)
        unknown_groups.push_back(
            {{"name", to_std(group.name)},
             {"rows", std::vector<int>(group.rows.begin(), group.rows.end())}});
    out["unknown_groups"] = unknown_groups;
    cli_print_json(out);
    return CLI_OK;
}

int cli_export(CliArgs& args) {
    int code = CLI_OK;
    const auto target = parse_target(args, "export", &code);
    if (!target) return code;
    const RegisterPageInfo page = register_page_info(*target->module, CURRENT_USER.get());
    const ExportResult result = export_register(page, target->path);
    // A failed export prints only the message text, no count.
    if (!result.ok) return cli_fail(result.message.text);
    nlohmann::ordered_json out;
    out["exported"] = result.count;
    out["file"] = to_std(target->path);
    out["message"] = message_json(result.message);
    cli_print_json(out);
    return CLI_OK;
}

int cli_template(CliArgs& args) {
    int code = CLI_OK;
    const auto target = parse_target(args, "template", &code);
    if (!target) return code;
    const RegisterPageInfo page = register_page_info(*target->module, CURRENT_USER.get());
    const TemplateResult result = write_import_template(page, target->path);
    if (!result.ok) return cli_fail(result.message.text);
    nlohmann::ordered_json out;
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
    // The labels are computed again from the page by template_labels, not read back from the
    // written file.
    for (const QString& label : template_labels(page)) labels.push_back(to_std(label));
    out["labels"] = labels;
    out["file"] = to_std(target->path);
    out["message"] = message_json(result.message);
    cli_print_json(out);
    return CLI_OK;
}
