// smart-fill FORM.docx OUTPUT [--applicant NAME]: the smart filler of application forms from
// the command line: what it recognised in the form and what it filled, as JSON.
#include "cli/cli.h"

#include "core/json_text.h"
#include "core/schema.h"
#include "documents/fill_output.h"
#include "documents/smart_template_filler.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// Builds one JSON object per recognised table; its "columns" object is keyed by field text and
// keeps the order in which the table's map yields its pairs.
json analysis_json(const FormAnalysis& analysis) {
    json tables = json::array();
    for (const FormTable& table : analysis.tables) {
        json columns = json::object();
        for (const auto& [field, column] : table.columns) columns[to_std(field)] = column;
        tables.push_back({{"index", table.index},
                          {"rows", table.rows},
                          {"cols", table.cols},
                          {"type", to_std(table.type)},
                          {"header_row", table.header_row},
                          {"columns", columns},
                          {"context", to_std(table.context)}});
    }
    // applicant_name is JSON null when the analysis found no name, so a reader can tell "no name
    // found" from a name.
    return {{"paragraph_count", analysis.paragraph_count},
            {"table_count", analysis.table_count},
            {"tables", tables},
            {"applicant_name", analysis.applicant_name.isEmpty()
                                   ? json(nullptr)
                                   : json(to_std(analysis.applicant_name))}};
}

// Flags and counts are copied one to one; unlike the analysis, applicant_name here is always a
// string, even when empty.
json result_json(const SmartFillResult& result) {
    return {{"success", result.success},
            {"applicant_name", to_std(result.applicant_name)},
            {"resident_found", result.resident_found},
            {"family_table_filled", result.family_table_filled},
            {"supporter_table_filled", result.supporter_table_filled},
            {"moc_table_filled", result.moc_table_filled},
            {"fr_table_filled", result.fr_table_filled},
            {"placeholder_filled", result.placeholder_filled},
            {"family_members_count", result.family_members_count},
            {"supporters_count", result.supporters_count},
            {"moc_count", result.moc_count},
            {"fr_count", result.fr_count},
            {"message", to_std(result.message)}};
}
}  // namespace

int cli_smart_fill(CliArgs& args) {
    // The option is removed from args before the count check, so "--applicant NAME" may stand
    // anywhere and the two remaining positionals are FORM and OUTPUT.
    const std::optional<QString> applicant = args.take_option(QStringLiteral("--applicant"));
    if (args.args.size() != 2)
        return cli_fail(QStringLiteral("用法: smart-fill FORM.docx OUTPUT [--applicant NAME]"),
                        CLI_USAGE);
    const QString form = args.args.at(0), output = args.args.at(1);
    // A non-empty text from output_replaces_template refuses this pair of paths as a usage error,
    // before the database is opened or anything is written.
    if (const QString refused = output_replaces_template(form, output); !refused.isEmpty())
        return cli_fail(refused, CLI_USAGE);
    init_db();
    QString error;
    // Only the analysis can stop the command with an error: then no fill is attempted and no JSON
    // is printed.
    const FormAnalysis analysis = analyze_document(form, &error);
    if (!error.isEmpty()) return cli_fail(error);
    // An absent --applicant is passed on as an empty QString.
    const SmartFillResult result = smart_fill(form, output, applicant.value_or(QString()));
    cli_print_json({{"analysis", analysis_json(analysis)}, {"result", result_json(result)}});
    // The JSON is printed in both cases; only the exit code tells whether the fill succeeded.
    return result.success ? CLI_OK : CLI_FAILED;
}
