// Certificates asked for in the chat ("给张三开一个居住证明"): finding the template and the
// resident named in the question, filling the template and recording the certificate.
#include "assistant/local_query_engine.h"

#include "certificates/cert_issue.h"
#include "certificates/cert_templates.h"
#include "core/console.h"
#include "core/sqlite_db.h"

#include <QHash>
#include <QSet>

namespace assistant {

namespace {
const QString CERTIFICATE = QStringLiteral("证明");

// Words that make a question a request at all (开 covers 开一个, 开个, 开具 …).
const char* const REQUEST_WORDS[] = {"开", "给", "帮", "生成", "办理", "出一个", "出份", "证明"};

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

}  // namespace

QList<CertTemplateInfo> LocalQueryEngine::get_cert_templates() const {
    QList<CertTemplateInfo> templates;
    try {
        auto conn = connect();
        for (const CertTemplate& row : list_cert_templates(*conn))
            templates.push_back({row.id, row.template_name, row.file_path, row.fields});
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
        if (text.contains(info.name) ||
            text.contains(QString(info.name).remove(CERTIFICATE).trimmed())) {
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
    CertTemplate tmpl;
    tmpl.id = template_info.id;
    tmpl.template_name = template_info.name;
    tmpl.file_path = template_info.file_path;
    tmpl.fields = template_info.variables;
    const ChatCertificate issued = issue_chat_certificate(tmpl, person_name);
    return {issued.output_path, issued.message};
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
