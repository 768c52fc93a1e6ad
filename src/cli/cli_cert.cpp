// cert templates | add FILE NAME | issue TEMPLATE RESIDENT_NAME: certificates from the command
// line, as the page "开具证明" uploads and issues them.
#include "cli/cli.h"

#include "certificates/cert_files.h"
#include "certificates/cert_issue.h"
#include "certificates/cert_template_actions.h"
#include "certificates/cert_templates.h"
#include "certificates/cert_values.h"
#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/schema.h"

#include <cstdio>
#include <variant>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// Lists every template from list_cert_templates, in that order, as JSON. Each entry carries its
// field names as a string array.
int cert_templates() {
    auto conn = open_db();
    json out = json::array();
    for (const CertTemplate& tmpl : list_cert_templates(*conn)) {
        json fields = json::array();
        for (const QString& field : tmpl.fields) fields.push_back(to_std(field));
        out.push_back({{"id", tmpl.id},
                       {"template_name", to_std(tmpl.template_name)},
                       {"file_path", to_std(tmpl.file_path)},
                       {"fields", fields},
                       {"created_by", to_std(tmpl.created_by)},
                       {"created_at", to_std(tmpl.created_at)}});
    }
    cli_print_json(out);
    return CLI_OK;
}

// Works in stages: a blank name is a usage error, then the file check, the copy and the database
// record. Each of the later stages reports its own message with CLI_FAILED. The printed fields are
// those found while copying.
int cert_add(const QString& file, const QString& name) {
    if (name.trimmed().isEmpty()) return cli_fail(QStringLiteral("模板名称不能为空"), CLI_USAGE);
    const UiMessage refused = check_template_file(file);
    if (!refused.empty()) return cli_fail(refused.text);
    // An empty path in the copy result marks a failed copy, and its error message is printed.
    const TemplateCopy copy = copy_template_file(file, false);
    if (copy.path.isEmpty()) return cli_fail(copy.error.text);
    const TemplateAdded added = add_template_from_copy(copy, name, CURRENT_USER.get());
    // An id of zero marks a template that was not added.
    if (!added.id) return cli_fail(added.message.text);
    json fields = json::array();
    for (const QString& field : copy.fields) fields.push_back(to_std(field));
    cli_print_json({{"id", added.id}, {"file_path", to_std(copy.path)}, {"fields", fields}});
    return CLI_OK;
}

// A template by its id or its name (the newest of that name).
std::optional<CertTemplate> template_argument(SqliteConnection& conn, const QString& text) {
    // A text that parses as an integer can match by id, and any text can match by its trimmed
    // name. The first match in list_cert_templates order is returned, so "12" picks whichever
    // comes first: id 12 or a template named "12".
    bool is_id = false;
    const qint64 id = text.toLongLong(&is_id);
    for (const CertTemplate& tmpl : list_cert_templates(conn))
        if ((is_id && tmpl.id == id) || tmpl.template_name == text.trimmed()) return tmpl;
    return std::nullopt;
}

// The resident of exactly this name, else the only one whose name contains it.
std::variant<CertResident, QString> resident_argument(SqliteConnection& conn, const QString& name) {
    // An exact name match among the search results wins. Otherwise a single result is accepted. No
    // result or several results give an error text, with several listed as "name - idcard" joined
    // by 、. For example, "张" finding 张三 and 张三丰 gives no exact match and two results, so both are
    // listed.
    const QList<CertResident> found = find_cert_residents(conn, name.trimmed());
    for (const CertResident& resident : found)
        if (resident.name == name.trimmed()) return resident;
    if (found.size() == 1) return found.first();
    if (found.isEmpty()) return QStringLiteral("未找到匹配的居民");
    QStringList choices;
    for (const CertResident& resident : found) choices << resident.name + QStringLiteral(" - ") + resident.idcard;
    return QStringLiteral("找到多个居民，请写全姓名：") + choices.join(QStringLiteral("、"));
}

// Fills each template field, in the template's field order, from the chosen resident using today's
// local date. A failure stops the command. A warning goes to stderr and the command still
// succeeds. The output path is printed as plain text, not JSON.
int cert_issue(const QString& template_text, const QString& resident_name) {
    auto conn = open_db();
    const auto tmpl = template_argument(*conn, template_text);
    if (!tmpl) return cli_fail(QStringLiteral("模板不存在: ") + template_text);
    const auto resident = resident_argument(*conn, resident_name);
    if (const auto* message = std::get_if<QString>(&resident)) return cli_fail(*message);
    CertValues values;
    for (const QString& field : tmpl->fields)
        values << qMakePair(field, resident_value_for(field, std::get<CertResident>(resident),
                                                      now_local().date()));
    const CertIssueResult result = issue_certificate(*tmpl, values, CURRENT_USER.get());
    if (!result.failure.empty()) return cli_fail(result.failure.text);
    if (!result.warning.empty())
        std::fprintf(stderr, "警告: %s\n", result.warning.text.toUtf8().constData());
    std::printf("%s\n", result.output_path.toUtf8().constData());
    return CLI_OK;
}
}  // namespace

// The shape of the words is checked before cli_act_as_admin: "templates" takes no further words,
// and "add" and "issue" take exactly two.
int cli_cert(CliArgs& args) {
    const QStringList& words = args.args;
    const QString action = words.value(0);
    const bool shapes = (action == QLatin1String("templates") && words.size() == 1) ||
                        ((action == QLatin1String("add") || action == QLatin1String("issue")) &&
                         words.size() == 3);
    if (!shapes)
        return cli_fail(QStringLiteral("用法: cert templates | cert add FILE NAME | "
                                       "cert issue TEMPLATE RESIDENT_NAME"),
                        CLI_USAGE);
    cli_act_as_admin();
    if (action == QLatin1String("templates")) return cert_templates();
    if (action == QLatin1String("add")) return cert_add(words.at(1), words.at(2));
    return cert_issue(words.at(1), words.at(2));
}
