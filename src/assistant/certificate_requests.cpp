// Certificates asked for in the chat ("给张三开一个居住证明"): finding the template and the
// resident named in the question, filling the template and recording the certificate.
#include "assistant/local_query_engine.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/json_text.h"
#include "core/sqlite_db.h"
#include "office/docx_document.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>

namespace assistant {

namespace {
const QString OPERATOR = QStringLiteral("知禾AI");
const QString CERTIFICATE = QStringLiteral("证明");

// Words that make a question a request at all (开 covers 开一个, 开个, 开具 …).
const char* const REQUEST_WORDS[] = {"开", "给", "帮", "生成", "办理", "出一个", "出份", "证明"};

QStringList template_variables(const QString& fields) {
    if (const auto list = json_loads_list(fields)) return *list;
    QStringList names;
    for (const QString& piece : fields.split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty()) names << piece.trimmed();
    return names;
}

// The longest name that occurs in the text; of equal lengths the first in the list. Each name
// is looked up among the text's pieces of its own length, so a long text costs one pass per
// name length rather than one search per name.
QString longest_name_in(const QString& text, const QStringList& names) {
    QHash<qsizetype, QSet<QStringView>> pieces;
    QString best;
    for (const QString& name : names) {
        if (name.size() <= best.size() || name.size() > text.size()) continue;
        auto slot = pieces.find(name.size());
        if (slot == pieces.end()) {
            QSet<QStringView> all;
            for (qsizetype at = 0; at + name.size() <= text.size(); ++at)
                all.insert(QStringView(text).mid(at, name.size()));
            slot = pieces.insert(name.size(), all);
        }
        if (slot->contains(QStringView(name))) best = name;
    }
    return best;
}

QString safe_file_part(QString text) {
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return text;
}

// Placeholder name → value for a resident, in the order they are replaced.
QList<QPair<QString, QString>> certificate_values(SqliteConnection& conn, const DbRow& person) {
    QList<QPair<QString, QString>> values;
    const auto add = [&](std::initializer_list<const char*> names, const QString& value) {
        for (const char* name : names) values.append({QString::fromUtf8(name), value});
    };
    const auto column = [&](const char* name) { return person.text(QString::fromUtf8(name)); };
    add({"姓名", "名字"}, column("name"));
    add({"身份证号", "身份证", "证件号码"}, column("idcard"));
    add({"性别"}, column("gender"));
    add({"出生年月", "出生日期"}, column("birth_date"));
    add({"联系电话", "电话", "手机号"}, column("phone"));
    add({"门牌号", "住址", "地址"}, column("house_no"));
    add({"与户主关系", "关系"}, column("relation"));
    add({"家庭人数", "人数"}, column("family_count"));
    add({"网格员"}, column("grid_worker"));
    add({"年龄"}, column("age"));  // empty when the register keeps no age
    const QDate today = now_local().date();
    add({"日期", "今天"}, today.toString(QStringLiteral("yyyy年MM月dd日")));
    add({"年份"}, QString::number(today.year()));
    add({"年月"}, today.toString(QStringLiteral("yyyy年MM月")));
    const QString house_no = column("house_no");
    if (house_no.isEmpty()) return values;
    try {
        if (const auto household = conn.query_one(
                QStringLiteral("SELECT * FROM household WHERE house_no=?"), {house_no})) {
            add({"户主姓名", "户主"}, household->text(QStringLiteral("head_name")));
            add({"户主身份证号"}, household->text(QStringLiteral("head_idcard")));
            add({"户主电话"}, household->text(QStringLiteral("phone")));
            add({"户籍地址"}, household->text(QStringLiteral("address")));
        }
    } catch (const DbError& e) {
        console_print(QStringLiteral("[CertGen] 查询户信息失败: ") + e.text());
    }
    return values;
}
}  // namespace

QList<CertTemplateInfo> LocalQueryEngine::get_cert_templates() const {
    QList<CertTemplateInfo> templates;
    try {
        auto conn = connect();
        for (const DbRow& row : conn->query(QStringLiteral(
                 "SELECT id, template_name, file_path, fields FROM cert_template ORDER BY id DESC")))
            templates.push_back({row[0].toLongLong(), row.text(1), row.text(2),
                                 template_variables(row.text(3))});
    } catch (const DbError& e) {
        console_print(QStringLiteral("[CertGen] 读取证明模板失败: ") + e.text());
        templates.clear();
    }
    return templates;
}

std::optional<CertificateRequest> LocalQueryEngine::detect_cert_request(const QString& text) const {
    bool asked = false;
    for (const char* word : REQUEST_WORDS) asked = asked || text.contains(QString::fromUtf8(word));
    if (!asked) return std::nullopt;
    std::optional<CertTemplateInfo> chosen;
    for (const CertTemplateInfo& info : get_cert_templates()) {
        // A template called just "证明" has an empty short name and matches every request.
        if (text.contains(info.name) || text.contains(QString(info.name).remove(CERTIFICATE).trimmed())) {
            chosen = info;
            break;
        }
    }
    if (!chosen) return std::nullopt;
    try {
        auto conn = connect();
        QStringList names;
        DbStatement stmt(*conn, QStringLiteral("SELECT DISTINCT name FROM resident WHERE name IS "
                                               "NOT NULL AND name != ''"));
        while (stmt.step()) names << stmt.text(0);
        const QString person = longest_name_in(text, names);
        if (person.isEmpty()) return std::nullopt;
        return CertificateRequest{person, *chosen};
    } catch (const DbError& e) {
        console_print(QStringLiteral("[CertGen] 提取姓名失败: ") + e.text());
        return std::nullopt;
    }
}

CertificateGeneration LocalQueryEngine::generate_certificate(
    const QString& person_name, const CertTemplateInfo& template_info) const {
    std::unique_ptr<SqliteConnection> conn;
    std::optional<DbRow> person;
    try {
        conn = connect();
        person = conn->query_one(QStringLiteral("SELECT * FROM resident WHERE name=? LIMIT 1"),
                                 {person_name});
    } catch (const DbError& e) {
        return {std::nullopt, QStringLiteral("查询人员信息失败：") + e.text()};
    }
    if (!person)
        return {std::nullopt, QStringLiteral("未找到名为\"") + person_name +
                                  QStringLiteral("\"的居民信息")};
    const QList<QPair<QString, QString>> values = certificate_values(*conn, *person);

    if (!QFileInfo(template_info.file_path).isFile())
        return {std::nullopt, QStringLiteral("模板文件不存在：") + template_info.file_path};
    DocxDocument document;
    QString error;
    if (!document.open(template_info.file_path, &error))
        return {std::nullopt, QStringLiteral("模板文件读取失败：") + error};
    QList<QPair<QString, QString>> replacements;
    for (const auto& [name, value] : values)
        replacements.append({QStringLiteral("{{") + name + QStringLiteral("}}"), value});
    document.replace_texts(replacements, /*headers_footers=*/false);

    const QString folder = QFileInfo(m_db_path).absoluteDir().filePath(QStringLiteral("cert_output"));
    const QString now = format_stamp(now_local());
    // Both names become part of a file name: neither may lead out of the folder.
    const QString path =
        QDir(folder).filePath(safe_file_part(template_info.name) + QLatin1Char('_') +
                              safe_file_part(person_name) + QLatin1Char('_') +
                              now_local().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                              QStringLiteral(".docx"));
    if (!QDir().mkpath(folder) || !document.save(path, &error))
        return {std::nullopt, QStringLiteral("保存证明文件失败：") +
                                  (error.isEmpty() ? folder : error)};

    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    for (const auto& [name, value] : values) data[to_std(name)] = to_std(value);
    try {
        conn->exec(QStringLiteral("INSERT INTO cert_record (template_id, template_name, "
                                  "resident_name, id_card, data_json, output_path, create_time, "
                                  "operator) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {template_info.id, template_info.name, person_name,
                    person->text(QStringLiteral("idcard")), json_dumps(data), path, now,
                    OPERATOR});
    } catch (const DbError& e) {
        console_print(QStringLiteral("[CertGen] 保存记录失败: ") + e.text());
    }
    return {path, QStringLiteral("已为") + person_name + QStringLiteral("生成") +
                      template_info.name};
}

void LocalQueryEngine::answer_certificate(const std::optional<CertificateRequest>& request,
                                          QueryResult& result) const {
    if (!request) {
        result.title = QStringLiteral("开具证明");
        result.message = QStringLiteral(
            "已识别为开具证明请求，但未找到对应的证明模板。请先在「应用中心 → "
            "开具证明」中上传证明模板（Word格式，使用{{姓名}}、{{身份证号}}等占位符），"
            "然后再使用此功能。");
        CertificateOutcome none;
        none.message = QStringLiteral("未找到证明模板，请先上传模板");
        none.no_template = true;
        result.certificate = none;
        return;
    }
    const CertificateGeneration generated =
        generate_certificate(request->person_name, request->template_info);
    result.certificate = CertificateOutcome{request->person_name, request->template_info.name,
                                            generated.output_path, generated.message, false};
    result.title = QStringLiteral("证明生成：") + request->template_info.name;
    result.message = generated.message;
}

}  // namespace assistant
