// backup, restore, export-all and import-backup: the data maintenance of the administrator's
// page "数据备份恢复", for scripts and for administrators without a desktop session.
#include "cli/cli.h"

#include "core/current_user.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "maintenance/app_backup_import.h"
#include "maintenance/database_backup.h"
#include "maintenance/full_export.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>

// The current user becomes the username of the admin with the lowest id. If no admin row exists,
// CURRENT_USER is left unchanged.
void cli_act_as_admin() {
    init_db();
    auto conn = open_db();
    const QVariant admin = conn->scalar(
        QStringLiteral("SELECT username FROM sys_user WHERE role = 'admin' ORDER BY id LIMIT 1"));
    if (!admin.isNull()) CURRENT_USER.set(admin.toString());
}

namespace {
using Json = nlohmann::ordered_json;

// The one path argument of a command, or the usage error.
std::optional<QString> single_path(CliArgs& args, const char* usage, int* code) {
    // The failure code from cli_fail is handed back through code, and callers return it when the
    // path is absent.
    if (args.args.size() != 1) {
        *code = cli_fail(QStringLiteral("用法: ") + QString::fromUtf8(usage), CLI_USAGE);
        return std::nullopt;
    }
    return args.args.first();
}

Json list_json(const QStringList& items) {
    Json list = Json::array();
    for (const QString& item : items) list.push_back(to_std(item));
    return list;
}

// On failure only cli_fail's message and code are produced, with no JSON. On success the message
// text is added to the caller's fields before printing.
int report(bool ok, const UiMessage& message, Json out = Json::object()) {
    if (!ok) return cli_fail(message.text);
    out["message"] = to_std(message.text);
    cli_print_json(out);
    return CLI_OK;
}
}  // namespace

int cli_backup(CliArgs& args) {
    int code = CLI_OK;
    const auto path = single_path(args, "backup FILE", &code);
    if (!path) return code;
    cli_act_as_admin();
    const DatabaseCopyResult result = backup_database(*path);
    // The reported file is made absolute with QFileInfo, so a relative argument shows its full
    // location.
    return report(result.ok, result.message,
                  {{"file", to_std(QFileInfo(*path).absoluteFilePath())}});
}

int cli_restore(CliArgs& args) {
    int code = CLI_OK;
    const auto path = single_path(args, "restore FILE", &code);
    if (!path) return code;
    cli_act_as_admin();
    const DatabaseCopyResult result = restore_database(*path);
    // The safety-copy path comes from restore_database and is printed as given.
    return report(result.ok, result.message, {{"safety_copy", to_std(result.safety_copy)}});
}

int cli_export_all(CliArgs& args) {
    int code = CLI_OK;
    const auto folder = single_path(args, "export-all FOLDER", &code);
    if (!folder) return code;
    cli_act_as_admin();
    // The export is recorded under the admin chosen by cli_act_as_admin, or the previous user if
    // there is no admin.
    const FullExportResult result = export_all_tables(*folder, CURRENT_USER.get());
    return report(result.ok, result.message,
                  {{"file", to_std(result.path)},
                   {"modules", result.modules},
                   {"failed", list_json(result.failed)}});
}

int cli_import_backup(CliArgs& args) {
    AppImportOptions options;
    // The flag is removed before single_path counts words, so it is never mistaken for the path.
    options.safety_copy = !args.take_flag(QStringLiteral("--no-safety-copy"));
    int code = CLI_OK;
    const auto path = single_path(args, "import-backup PATH [--no-safety-copy]", &code);
    if (!path) return code;
    cli_act_as_admin();
    UiMessage error;
    std::optional<AppBackupSource> source;
    // A directory is read as a backup folder; any other path is treated as a backup file.
    if (QFileInfo(*path).isDir())
        source = app_backup_source_from_folder(*path, &error);
    else
        source = app_backup_source_from_file(*path);
    if (!source) return cli_fail(error.title + QStringLiteral("：") + error.text);
    const std::unique_ptr<AppBackup> backup = AppBackup::load(source->json_path, &error);
    if (!backup) return cli_fail(error.title + QStringLiteral("：") + error.text);

    const AppImportResult result = import_app_backup(*backup, *source, options);
    // Any outcome other than Done ends the command with the result's title and text.
    if (result.outcome != AppImportResult::Outcome::Done)
        return cli_fail(result.message.title + QStringLiteral("：") + result.message.text);
    Json out;
    out["tables"] = list_json(result.imported);
    out["imported_tables"] = result.imported.size();
    out["records"] = result.total_records;
    out["skipped"] = list_json(result.skipped);
    out["failed"] = list_json(result.failed);
    out["images"] = {{"folder", result.images_dir_found},
                     {"found", result.images_found},
                     {"copied", result.images_copied},
                     {"failed", list_json(result.image_failures)}};
    out["safety_copy"] = to_std(result.safety_copy);
    // A Done result can still carry a message. Then the full JSON is printed with an error field,
    // and the exit code is CLI_FAILED.
    if (!result.message.empty()) out["error"] = to_std(result.message.text);
    cli_print_json(out);
    return result.message.empty() ? CLI_OK : CLI_FAILED;
}
