// fill-template TEMPLATE OUTPUT [--register MODULE]: fills a blank spreadsheet or Word template
// from a register as the tab "📋 模板填充" does with the mapping it proposes, and prints what was
// filled and what was left empty.
#include "cli/cli.h"

#include "core/json_text.h"
#include "core/module_registry.h"
#include "documents/template_filler.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// Turns a string list into a JSON array of strings in the same order.
json text_list(const QStringList& texts) {
    json out = json::array();
    for (const QString& text : texts) out.push_back(to_std(text));
    return out;
}

// A register by module name (any module of its table), table name or display name.
std::optional<FillRegister> register_argument(const QString& text) {
    // find_module may return null. A register matches when it shares that module's table, or when
    // its table name or display name equals the text. The first match in get_module_list order is
    // returned.
    const ModuleEntry* module = find_module(text);
    for (const FillRegister& reg : get_module_list())
        if ((module && module->table == reg.table) || reg.table == text || reg.display_name == text)
            return reg;
    return std::nullopt;
}

// Reads the template's header titles and matches them to the register's columns. fill_excel then
// fills the copy at output_path using that mapping. The printed mapping lists every template
// field.
int fill_sheet(const QString& template_path, const QString& output_path, const FillRegister& reg) {
    const QStringList headers = read_excel_headers(template_path);
    const FieldMapping mapping = match_fields(headers, reg.columns, reg.field_map);
    const SheetFillResult r =
        fill_excel(template_path, output_path, mapping, reg.table, reg.field_map);
    if (!r.ok) return cli_fail(r.message);
    json fields = json::object();
    QStringList unmatched;
    for (const auto& [field, system_field] : mapping) {
        fields[to_std(field)] = to_std(system_field);
        // A template field whose mapped system field is empty was not matched, and it is reported
        // in unmatched_fields.
        if (system_field.isEmpty()) unmatched << field;
    }
    cli_print_json({{"kind", "excel"},
                    {"register", to_std(reg.display_name)},
                    {"output", to_std(output_path)},
                    {"message", to_std(r.message)},
                    {"header_row", r.header_row},
                    {"filled", r.filled},
                    {"not_found", text_list(r.not_found)},
                    {"skipped_rows", r.skipped},
                    {"mapping", fields},
                    {"unmatched_fields", text_list(unmatched)}});
    return CLI_OK;
}

// Reads the placeholders, then fetches the register data passed to fill_word. record_used is true
// only when query_data returned at least one record.
int fill_form(const QString& template_path, const QString& output_path, const FillRegister& reg) {
    const QStringList placeholders = read_word_placeholders(template_path);
    const QList<DataRecord> data = query_data(reg.table, reg.field_map, 1);
    const WordFillResult r = fill_word(template_path, output_path, placeholders, data, reg.field_map);
    if (!r.ok) return cli_fail(r.message);
    cli_print_json({{"kind", "word"},
                    {"register", to_std(reg.display_name)},
                    {"output", to_std(output_path)},
                    {"message", to_std(r.message)},
                    {"persons_across", r.persons_across},
                    {"tables_down", r.tables_down},
                    {"not_found", text_list(r.not_found)},
                    {"tables_skipped", r.tables_skipped},
                    {"record_used", !data.isEmpty()},
                    {"placeholders_replaced", text_list(r.placeholders_replaced)},
                    {"placeholders_left", text_list(r.placeholders_left)}});
    return CLI_OK;
}
}  // namespace

int cli_fill_template(CliArgs& args) {
    // --register is taken out first, so exactly TEMPLATE and OUTPUT must remain.
    const std::optional<QString> module = args.take_option(QStringLiteral("--register"));
    if (args.args.size() != 2)
        return cli_fail(QStringLiteral("用法: fill-template TEMPLATE OUTPUT [--register 模块名]"),
                        CLI_USAGE);
    const QString template_path = args.args.at(0);
    const QString output_path = args.args.at(1);
    // The template must be an existing file before any register lookup or fill is tried.
    if (!QFileInfo(template_path).isFile())
        return cli_fail(QStringLiteral("模板文件不存在: ") + template_path);
    // Without --register, the register "居民信息" is looked up.
    const std::optional<FillRegister> reg =
        register_argument(module.value_or(QStringLiteral("居民信息")));
    if (!reg) return cli_fail(QStringLiteral("未知的数据模块: ") + *module, CLI_USAGE);
    // The suffix is lowercased, so "A.XLSX" is filled as a spreadsheet. xls and xlsx go through
    // fill_sheet and docx through fill_form. Any other suffix is a usage error.
    const QString suffix = QFileInfo(template_path).suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls"))
        return fill_sheet(template_path, output_path, *reg);
    if (suffix == QLatin1String("docx")) return fill_form(template_path, output_path, *reg);
    return cli_fail(QStringLiteral("不支持的文件格式"), CLI_USAGE);
}
