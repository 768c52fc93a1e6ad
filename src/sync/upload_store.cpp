#include "sync/upload_store.h"

#include "core/clock.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "sync/sync_protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
void trace(const QString& message) {
    debug_log(QStringLiteral("[文件上传] ") + message);
}

UploadResult fail(int status, const QString& text) {
    json body;
    body["success"] = false;
    body["error"] = to_std(text);
    return {status, to_std(json_dumps(body))};
}

QString platform_separator() {
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}
}  // namespace

QString write_new_upload(const QString& folder, const QString& extension, const std::string& bytes,
                         QString* error) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const QString name = QStringLiteral("%1_%2%3")
                                 .arg(now_local().toSecsSinceEpoch())
                                 .arg(QRandomGenerator::global()->bounded(1000, 10000))
                                 .arg(extension);
        QFile file(QDir(folder).filePath(name));
        // NewOnly fails when the name exists: two uploads in one second draw again.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(file.fileName())) continue;
            *error = file.errorString();
            return QString();
        }
        const qint64 written = file.write(bytes.data(), qint64(bytes.size()));
        file.close();
        if (written != qint64(bytes.size()) || file.error() != QFile::NoError) {
            *error = QStringLiteral("写入不完整: %1/%2 字节").arg(written).arg(bytes.size());
            QFile::remove(file.fileName());
            return QString();
        }
        return name;
    }
    *error = QStringLiteral("无法生成不重复的文件名");
    return QString();
}

UploadResult store_upload(const QString& program_dir, const std::string& content_type,
                          const std::string& body, const std::string& content_length) {
    try {
        const QString folder = QDir(program_dir).filePath(QStringLiteral("custom_form_files"));
        trace(QStringLiteral("请求路径: /api/upload, Content-Type: %1, Content-Length: %2")
                  .arg(from_std(content_type), from_std(content_length)));
        if (!QDir().mkpath(folder)) return fail(500, QStringLiteral("无法创建文件夹: ") + folder);
        trace(QStringLiteral("目标文件夹: ") + folder +
              QStringLiteral("，请求体: %1 字节").arg(body.size()));

        QString client_name;
        std::string bytes;
        if (content_type.find("multipart/form-data") != std::string::npos) {
            const auto boundary = multipart_boundary(content_type);
            if (!boundary) return fail(400, QStringLiteral("无法解析multipart boundary"));
            const UploadPick pick = pick_upload_part(parse_multipart(body, *boundary));
            const QString scanned = pick.scanned.isEmpty()
                                        ? QStringLiteral("无")
                                        : pick.scanned.join(QStringLiteral(", "));
            trace(QStringLiteral("已扫描字段: ") + scanned);
            if (!pick.found || pick.data.empty())
                return fail(400, QStringLiteral("未找到文件字段（已扫描: %1）").arg(scanned));
            client_name = pick.filename;
            bytes = pick.data;
        } else {
            const json request = json::parse(body);
            if (!request.is_object()) throw std::runtime_error("请求体必须是JSON对象");
            const auto text_of = [&](const char* key) {
                const auto it = request.find(key);
                return it != request.end() && it->is_string() ? it->get<std::string>()
                                                              : std::string();
            };
            const std::string filename = text_of("filename");
            const std::string data = text_of("data");
            if (filename.empty() || data.empty())
                return fail(400, QStringLiteral("缺少filename或data"));
            // "data:image/jpeg;base64,...": the prefix of a data URL is not part of the file.
            const size_t comma = data.rfind(";base64,", 64);
            const auto decoded =
                decode_base64(comma == std::string::npos ? data : data.substr(comma + 8));
            if (!decoded) return fail(500, QStringLiteral("Base64数据无效"));
            client_name = from_std(filename);
            bytes = *decoded;
        }
        if (bytes.empty()) return fail(400, QStringLiteral("文件内容为空"));

        QString error;
        const QString stored =
            write_new_upload(folder, upload_extension(client_name), bytes, &error);
        if (stored.isEmpty()) {
            trace(QStringLiteral("写入失败: ") + error);
            return fail(500, error);
        }
        trace(QStringLiteral("保存为: %1，写入 %2 字节，磁盘上 %3 字节")
                  .arg(stored)
                  .arg(bytes.size())
                  .arg(QFileInfo(QDir(folder).filePath(stored)).size()));
        json out;
        out["success"] = true;
        out["path"] = to_std(QStringLiteral("custom_form_files") + platform_separator() + stored);
        out["filename"] = to_std(stored);
        return {200, to_std(json_dumps(out))};
    } catch (const std::exception& e) {
        trace(QStringLiteral("失败: ") + QString::fromUtf8(e.what()));
        return fail(500, QString::fromUtf8(e.what()));
    }
}
