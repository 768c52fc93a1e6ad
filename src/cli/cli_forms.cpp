// form list | show | export | import: the custom forms from the command line.
#include "cli/cli.h"

#include "core/current_user.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "forms/form_store.h"
#include "forms/form_transfer.h"
#include "forms/form_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// QJsonDocument only serialises an array or object, so the value is wrapped in a one-element
// array, written compactly, parsed by nlohmann and unwrapped. For example, a string x becomes
// ["x"] and then "x".
json json_of(const QJsonValue& value) {
    // One way from Qt's JSON to the stored text's form: through its own text.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return json::parse(text.toStdString()).at(0);
}

// Text that is not a number gives nullopt without a database lookup, so both "abc" and an unknown
// id lead to the same 表单不存在 message.
std::optional<CustomForm> form_argument(const QString& text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? db_get_form(id) : std::nullopt;
}

int form_list() {
    // Field counts are fetched once for all forms. A form missing from the hash gets 0 from
    // QHash::value.
    const QHash<qint64, int> counts = db_count_fields();
    json out = json::array();
    for (const CustomForm& form : db_get_forms())
        out.push_back({{"id", form.id},
                       {"form_name", to_std(form.form_name)},
                       {"description", to_std(form.description)},
                       {"fields", counts.value(form.id)},
                       {"created_by", to_std(form.created_by)},
                       {"created_at", to_std(form.created_at)}});
    cli_print_json(out);
    return CLI_OK;
}

int form_show(const CustomForm& form) {
    // The field list is loaded once and used both for the field section and to key every record's
    // values.
    const QList<FormField> fields = db_get_fields(form.id);
    json out;
    out["id"] = form.id;
    out["form_name"] = to_std(form.form_name);
    out["description"] = to_std(form.description);
    json field_list = json::array();
    for (const FormField& field : fields) {
        json options = json::array();
        // Options are stored as JSON text in options_json and turned into a string array for
        // output.
        for (const QString& option : parse_options(field.options_json)) options.push_back(to_std(option));
        field_list.push_back({{"id", field.id},
                              {"field_name", to_std(field.field_name)},
                              {"field_type", to_std(field.field_type)},
                              {"is_required", field.is_required},
                              {"options", options},
                              {"sort_order", field.sort_order}});
    }
    out["fields"] = field_list;
    json records = json::array();
    for (const FormRecord& record : db_get_form_data_list(form.id)) {
        // Only the current fields are looked up in each record's parsed values, so stored keys
        // with no matching field are left out. If two fields share a name, the later one
        // overwrites the earlier in by_name.
        const FormValues values = FormValues::parse(record.data_json);
        json by_name = json::object();
        for (const FormField& field : fields)
            by_name[to_std(field.field_name)] = json_of(values.value(field));
        records.push_back({{"id", record.id},
                           {"values", by_name},
                           {"submit_user", to_std(record.submit_user)},
                           {"submit_time", to_std(record.submit_time)},
                           {"updated_time", to_std(record.updated_time)}});
    }
    out["records"] = records;
    cli_print_json(out);
    return CLI_OK;
}

// The exported count is the number of records read here and handed to export_form_data.
int form_export(const CustomForm& form, const QString& path) {
    const QList<FormRecord> records = db_get_form_data_list(form.id);
    QString error;
    if (!export_form_data(db_get_fields(form.id), records, path, &error))
        return cli_fail(QStringLiteral("导出失败：") + error);
    cli_print_json({{"exported", records.size()}, {"file", to_std(path)}});
    return CLI_OK;
}

int form_import(const CustomForm& form, const QString& path) {
    const QList<FormField> fields = db_get_fields(form.id);
    QString error;
    const auto plan = read_form_import(fields, path, &error);
    // Import fails early in three cases: the file cannot be read, it has no rows, or no header
    // matches any field. The last case lists the form's field names joined with 、.
    if (!plan) return cli_fail(QStringLiteral("读取文件失败：") + error);
    if (plan->rows.isEmpty()) return cli_fail(QStringLiteral("文件为空"));
    if (plan->matched.isEmpty()) {
        QStringList names;
        for (const FormField& field : fields) names << field.field_name;
        return cli_fail(QStringLiteral("文件表头与表单字段不匹配，无法导入\n\n表单字段：") +
                        names.join(QStringLiteral("、")));
    }
    // Rows are imported under the current user. Headers that matched no field are reported as
    // ignored rather than failing the import.
    const FormImportResult result = import_form_rows(form.id, fields, *plan, CURRENT_USER.get());
    json ignored = json::array();
    for (const QString& header : plan->unmatched) ignored.push_back(to_std(header));
    cli_print_json({{"succeeded", result.succeeded}, {"failed", result.failed}, {"ignored", ignored}});
    // The JSON summary is printed even when some rows failed, but any failure makes the exit code
    // CLI_FAILED.
    return result.failed == 0 ? CLI_OK : CLI_FAILED;
}
}  // namespace

int cli_form(CliArgs& args) {
    const QStringList& words = args.args;
    const QString action = words.value(0);
    // Each action has a fixed word count, checked before the database is touched. For example,
    // "show 5" has two words and passes, while "export 5" has two where three are needed and gets
    // the usage error.
    const bool shapes = (action == QLatin1String("list") && words.size() == 1) ||
                        (action == QLatin1String("show") && words.size() == 2) ||
                        ((action == QLatin1String("export") || action == QLatin1String("import")) &&
                         words.size() == 3);
    if (!shapes)
        return cli_fail(QStringLiteral("用法: form list | form show ID | form export ID FILE | "
                                       "form import ID FILE"),
                        CLI_USAGE);
    init_db();
    // Only list needs no form id, so it is dispatched before the id is resolved.
    if (action == QLatin1String("list")) return form_list();
    const auto form = form_argument(words.at(1));
    if (!form) return cli_fail(QStringLiteral("表单不存在: ") + words.at(1));
    if (action == QLatin1String("show")) return form_show(*form);
    if (action == QLatin1String("export")) return form_export(*form, words.at(2));
    // By the shape check, the only action left here is import.
    return form_import(*form, words.at(2));
}
