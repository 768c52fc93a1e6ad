// smart-import: the chat's smart import without a screen. The register is guessed from the
// file's column titles (or named), the columns mapped, the rows checked; rows with errors are
// left out, as the clerk who answers "yes" to the dialog's question gets it.
#include "cli/cli.h"

#include "core/json_text.h"
#include "core/module_registry.h"
#include "documents/smart_importer.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace {
nlohmann::ordered_json text_array(const QStringList& texts) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString& text : texts) array.push_back(to_std(text));
    return array;
}

// Linear search of MODULES for an exact name match; the first match wins and -1 means no module
// has that name.
int module_position(const QString& name) {
    for (int i = 0; i < MODULES.size(); ++i)
        if (MODULES.at(i).name == name) return i;
    return -1;
}
}  // namespace

int cli_smart_import(CliArgs& args) {
    // Both options are taken out first, so FILE must be the only positional left.
    const std::optional<QString> named = args.take_option(QStringLiteral("--register"));
    const bool dry_run = args.take_flag(QStringLiteral("--dry-run"));
    if (args.args.size() != 1)
        return cli_fail(QStringLiteral("用法: smart-import FILE [--register 模块名] [--dry-run]"),
                        CLI_USAGE);
    const QString path = args.args.first();
    int index = -1;
    // An unknown --register name fails before the file is parsed.
    if (named) {
        index = module_position(*named);
        if (index < 0) return cli_fail(QStringLiteral("未知模块: ") + *named);
    }
    const ParsedTable table = SmartImporter::parse_file(path);
    if (!table.ok()) return cli_fail(table.error);

    nlohmann::ordered_json out;
    out["file"] = to_std(QFileInfo(path).fileName());
    out["headers"] = text_array(table.headers);
    out["rows"] = table.rows.size();
    // Detection runs and is reported even when --register was given, so the output always shows
    // what the headers alone would choose.
    const ModuleGuess guess = SmartImporter::detect_module(table.headers);
    out["guess"] = {
        {"module", guess.found() ? nlohmann::ordered_json(to_std(MODULES.at(guess.index).name))
                                 : nlohmann::ordered_json()},
        {"confidence", guess.confidence},
        {"reason", to_std(guess.reason)}};
    // A named register takes precedence; guess.index is used only when no name was given.
    if (index < 0) index = guess.index;
    // Neither named nor detected: the headers and the guess are printed before the failure, so the
    // caller sees the reason.
    if (index < 0) {
        cli_print_json(out);
        return cli_fail(guess.reason + QStringLiteral("，请用 --register 指定模块"));
    }
    const ModuleEntry& module = MODULES.at(index);
    out["register"] = to_std(module.name);
    const ColumnMap mapping = SmartImporter::auto_map_fields(table.headers, index);
    nlohmann::ordered_json mapped = nlohmann::ordered_json::array();
    for (const ColumnMapping& entry : mapping)
        mapped.push_back({{"header", to_std(entry.header)},
                          {"column", to_std(entry.column)},
                          {"label", to_std(module.label_for(entry.column))}});
    out["mapping"] = mapped;
    // Validation splits the rows: only valid_rows are imported below, while errors, warnings and
    // the derivable columns are reported.
    const ValidationResult checked =
        SmartImporter::validate_data(table.headers, table.rows, mapping, module.table);
    QStringList derived;
    for (const DerivedColumn& column : checked.derivable) derived << column.label;
    out["validation"] = {{"valid", checked.valid_rows.size()},
                         {"errors", text_array(checked.errors)},
                         {"warnings", text_array(checked.warnings)},
                         {"derivable", text_array(derived)},
                         {"derivable_rows", checked.derivable_rows}};
    // An empty mapping still prints the validation, then fails, because no column could be
    // written.
    if (mapping.isEmpty()) {
        cli_print_json(out);
        return cli_fail(QStringLiteral("请至少映射一个字段"));
    }
    // With --dry-run nothing is written and the output has no "import" key.
    if (!dry_run) {
        cli_act_as_admin();
        // Only checked.valid_rows are passed, so rows with errors are left out of the import.
        const SmartImportResult result = SmartImporter::import_data(
            module.table, mapping, checked.valid_rows, table.headers, true, checked.derivable,
            module.name);
        out["import"] = {{"inserted", result.inserted},
                         {"failed", result.failed},
                         {"errors", text_array(result.errors)}};
    }
    cli_print_json(out);
    // CLI_OK is returned even when some rows failed; those appear only under "import".
    return CLI_OK;
}
