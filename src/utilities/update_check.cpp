/*
 * Turns the update document at the build-time URL into what the user is told.
 * fetch_update_document sends a GET with the program's User-Agent. It maps an empty URL, a
 * transport failure or any status but 200 to Unreachable, and passes the body on to
 * parse_update_document, which sorts it into Parsed, Empty or Failed. judge_update reads that
 * outcome and, for a parsed document, compares its version with the running one to choose a
 * warning, an info message or the download question.
 */
#include "utilities/update_check.h"

#include "core/version.h"
#include "sync/http_client.h"
#include "utilities/version_history.h"

#include <nlohmann/json.hpp>

namespace {
// Reads one member as text. A missing or null member gives an empty string, a JSON string gives
// its content, and any other value gives its JSON text, so a number 5 gives "5".
QString text_field(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return QString();
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

const QString TITLE = QStringLiteral("检查更新");
}  // namespace

QString update_document_url() {
    return QString::fromUtf8(HLT_UPDATE_URL);
}

QString app_download_url() {
    return QString::fromUtf8(HLT_APP_DOWNLOAD_URL);
}

UpdateDocument parse_update_document(const QByteArray& body) {
    UpdateDocument document;
    try {
        const nlohmann::json parsed =
            nlohmann::json::parse(body.constData(), body.constData() + body.size());
        // A literal null or {} is Empty, and an array or a bare value is Failed. An object without
        // "version" still counts as Parsed; judge_update warns about the missing field later.
        if (parsed.is_null() || (parsed.is_object() && parsed.empty())) {
            document.outcome = UpdateDocument::Outcome::Empty;
            return document;
        }
        if (!parsed.is_object()) {
            document.outcome = UpdateDocument::Outcome::Failed;
            document.error = QStringLiteral("版本信息不是JSON对象");
            return document;
        }
        document.outcome = UpdateDocument::Outcome::Parsed;
        document.version = text_field(parsed, "version").trimmed();
        document.download_url = text_field(parsed, "download_url").trimmed();
        document.release_notes = text_field(parsed, "release_notes").trimmed();
    } catch (const std::exception& e) {
        document.outcome = UpdateDocument::Outcome::Failed;
        document.error = QString::fromUtf8(e.what());
    }
    return document;
}

UpdateDocument fetch_update_document(const QString& url, int timeout_ms) {
    // The default outcome is Unreachable, so each early return of this untouched document reports
    // the server as unreachable.
    UpdateDocument unreachable;
    if (url.trimmed().isEmpty()) return unreachable;
    const HttpResponse response = sync_http_request(
        QStringLiteral("GET"), url.trimmed(), QByteArray(),
        {{"User-Agent", (QStringLiteral("Helintong/") + SYS_VERSION).toUtf8()}}, timeout_ms);
    if (!response.ok || response.status != 200) return unreachable;
    return parse_update_document(response.body);
}

UpdateVerdict judge_update(const UpdateDocument& document, const QString& current_version) {
    UpdateVerdict verdict;
    // Writes the warning into the shared verdict and returns a copy, so each failure case ends in
    // a single return.
    const auto warn = [&](const QString& text) {
        verdict.message = {QStringLiteral("warning"), TITLE, text};
        return verdict;
    };
    switch (document.outcome) {
        case UpdateDocument::Outcome::Unreachable:
            return warn(
                QStringLiteral("无法连接更新服务器（超时）\n\n请检查：\n1. 网络连接是否正常\n"
                               "2. 更新URL是否正确\n3. 服务器是否可访问"));
        case UpdateDocument::Outcome::Failed:
            return warn(QStringLiteral("更新检查失败：") + document.error);
        case UpdateDocument::Outcome::Empty:
            return warn(QStringLiteral("未获取到版本信息"));
        case UpdateDocument::Outcome::Parsed:
            break;
    }
    if (document.version.isEmpty())
        return warn(QStringLiteral("版本信息文件格式错误，缺少version字段。"));
    // An equal or older document version gives the info message. For example, "4.0.25" against a
    // current "4.0.25" compares to 0, and "4.0.3" against "4.0.25" compares to -1.
    if (compare_versions(document.version, current_version) <= 0) {
        verdict.message = {
            QStringLiteral("info"), TITLE,
            QStringLiteral("当前已是最新版本（V") + current_version + QStringLiteral("）。")};
        return verdict;
    }
    verdict.newer = true;
    verdict.download_url = document.download_url;
    verdict.question = QStringLiteral("发现新版本 V") + document.version + QStringLiteral("\n\n");
    if (!document.release_notes.isEmpty())
        verdict.question +=
            QStringLiteral("更新内容：\n") + document.release_notes + QStringLiteral("\n\n");
    verdict.question += QStringLiteral("是否前往下载？");
    return verdict;
}
