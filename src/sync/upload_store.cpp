/*
 * Takes the body of an upload request from a memory-mapped file and gets the file bytes from it.
 * For multipart bodies these come from a form part, otherwise from the Base64 "data" field of a
 * JSON object. write_new_upload then stores them under a fresh name. Every failure throws
 * SyncError with a kind (BadRequest, TooLarge, Internal) and the Failure shape. The answer gives
 * the stored name and a path of custom_form_files_name joined with the platform separator.
 */
#include "sync/upload_store.h"

#include "core/clock.h"
#include "core/json_text.h"
#include "core/logs.h"
#include "core/paths.h"
#include "sync/peer_json.h"
#include "sync/sync_error.h"
#include "sync/sync_handler.h"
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

[[noreturn]] void fail(SyncError::Kind kind, const QString& text) {
    throw SyncError(kind, text, SyncError::Shape::Failure);
}

// The body file mapped into memory (pages are read on demand and never copied to the heap).
class MappedBody {
public:
    explicit MappedBody(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly))
            fail(SyncError::Kind::Internal, QStringLiteral("无法读取上传内容: ") + m_file.errorString());
        // A zero-length file cannot be mapped; m_data stays null and view() is empty.
        if (m_file.size() == 0) return;
        m_data = m_file.map(0, m_file.size());
        if (!m_data)
            fail(SyncError::Kind::Internal, QStringLiteral("无法读取上传内容: ") + m_file.errorString());
    }
    // The view is valid only while this object lives. Multipart bytes point into it, so
    // store_upload keeps the mapping until the write is done.
    std::string_view view() const {
        return m_data ? std::string_view(reinterpret_cast<const char*>(m_data), size_t(m_file.size()))
                      : std::string_view();
    }

private:
    QFile m_file;
    uchar* m_data = nullptr;
};

QString platform_separator() {
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}
}  // namespace

QString write_new_upload(const QString& folder, const QString& extension,
                         std::string_view bytes, QString* error) {
    // A name looks like "<seconds>_4821.jpg". A collision draws another number, up to 200 tries.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const QString name = QStringLiteral("%1_%2%3")
                                 .arg(now_local().toSecsSinceEpoch())
                                 .arg(QRandomGenerator::global()->bounded(1000, 10000))
                                 .arg(extension);
        QFile file(QDir(folder).filePath(name));
        // NewOnly fails when the name exists: two uploads in one second draw again.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only an existing name counts as a collision; any other open error is final.
            if (QFileInfo::exists(file.fileName())) continue;
            *error = file.errorString();
            return QString();
        }
        const qint64 written = file.write(bytes.data(), qint64(bytes.size()));
        file.close();
        // A short or failed write removes the partial file, so no truncated upload stays behind.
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

std::string store_upload(const QString& files_dir, const std::string& content_type,
                         const QString& body_file, const std::string& content_length) {
    const QString& folder = files_dir;
    trace(QStringLiteral("请求路径: /api/upload, Content-Type: %1, Content-Length: %2")
              .arg(from_std(content_type), from_std(content_length)));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        fail(SyncError::Kind::Internal, QStringLiteral("无法创建文件夹: ") + folder);
    const MappedBody mapped(body_file);
    const std::string_view body = mapped.view();
    trace(QStringLiteral("目标文件夹: ") + folder +
          QStringLiteral("，请求体: %1 字节").arg(body.size()));

    QString client_name;
    std::string_view bytes;
    // Declared outside the branch because bytes views it after the branch ends.
    std::string decoded;  // JSON uploads: the Base64 data decoded
    if (content_type.find("multipart/form-data") != std::string::npos) {
        const auto boundary = multipart_boundary(content_type);
        if (!boundary) fail(SyncError::Kind::BadRequest, QStringLiteral("无法解析multipart boundary"));
        const MultipartLayout layout = parse_multipart_layout(body, *boundary);
        // A body cut short would otherwise be stored with whatever arrived.
        if (!layout.closed)
            fail(SyncError::Kind::BadRequest, QStringLiteral("上传内容不完整（缺少结束边界）"));
        const UploadPick pick = pick_upload_part(layout.parts);
        const QString scanned =
            pick.scanned.isEmpty() ? QStringLiteral("无") : pick.scanned.join(QStringLiteral(", "));
        trace(QStringLiteral("已扫描字段: ") + scanned);
        if (!pick.found || pick.data.empty())
            fail(SyncError::Kind::BadRequest,
                 QStringLiteral("未找到文件字段（已扫描: %1）").arg(scanned));
        client_name = pick.filename;
        bytes = pick.data;
    } else {
        // Only the JSON path is limited: it is parsed and decoded into the heap, while multipart
        // parts stay views into the mapping.
        if (body.size() > SYNC_MAX_BODY)
            fail(SyncError::Kind::TooLarge,
                 QStringLiteral("请求体过大（上限 %1 MB）").arg(SYNC_MAX_BODY / (1024 * 1024)));
        json request;
        try {
            request = parse_peer_json_object(body);
        } catch (const SyncError& e) {
            // Rethrown with the same kind and message but the Failure shape.
            fail(e.kind, e.message);
        }
        // A missing key and a non-string value both give "", so either counts as missing below.
        const auto text_of = [&](const char* key) {
            const auto it = request.find(key);
            return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string filename = text_of("filename");
        const std::string data = text_of("data");
        if (filename.empty() || data.empty())
            fail(SyncError::Kind::BadRequest, QStringLiteral("缺少filename或data"));
        // "data:image/jpeg;base64,...": the prefix of a data URL is not part of the file.
        const size_t comma = data.rfind(";base64,", 64);
        // The prefix is searched only at the head of the text. For "data:image/jpeg;base64,AAAA"
        // the match is at 15, so decoding starts at 23 with "AAAA".
        auto base64 = decode_base64(comma == std::string::npos ? data : data.substr(comma + 8));
        if (!base64) fail(SyncError::Kind::Internal, QStringLiteral("Base64数据无效"));
        client_name = from_std(filename);
        decoded = std::move(*base64);
        bytes = decoded;
    }
    // This catches JSON data that decodes to nothing, for example a data URL with only its prefix.
    if (bytes.empty()) fail(SyncError::Kind::BadRequest, QStringLiteral("文件内容为空"));

    QString error;
    // Only the extension of the client's name is kept.
    const QString stored = write_new_upload(folder, upload_extension(client_name), bytes, &error);
    if (stored.isEmpty()) {
        trace(QStringLiteral("写入失败: ") + error);
        fail(SyncError::Kind::Internal, error);
    }
    trace(QStringLiteral("保存为: %1，写入 %2 字节，磁盘上 %3 字节")
              .arg(stored)
              .arg(bytes.size())
              .arg(QFileInfo(QDir(folder).filePath(stored)).size()));
    json out;
    out["success"] = true;
    out["path"] = to_std(custom_form_files_name() + platform_separator() + stored);
    out["filename"] = to_std(stored);
    return to_std(json_dumps(out));
}
