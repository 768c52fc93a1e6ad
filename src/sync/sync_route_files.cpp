// GET /files/… (stored uploads, no key needed) and POST /api/upload.
#include "core/json_text.h"
#include "core/logs.h"
#include "sync/sync_protocol.h"
#include "sync/sync_routes.h"
#include "sync/upload_store.h"

#include <QFile>

// The part of the path after "/files/" is resolved against the upload folder, and each refused
// result becomes a SyncError of its matching kind. Only an Ok result goes on to open the file.
SyncResponse route_static_file(const SyncCall& call) {
    const StaticPath path =
        resolve_static_path(call.context.files_dir, call.path.substr(std::strlen("/files/")));
    switch (path.result) {
        case StaticPathResult::ForbiddenFolder:
            throw SyncError(SyncError::Kind::Forbidden, QStringLiteral("禁止访问该目录"));
        case StaticPathResult::IllegalPath:
            throw SyncError(SyncError::Kind::Forbidden, QStringLiteral("非法路径"));
        case StaticPathResult::NotFound:
            throw SyncError(SyncError::Kind::NotFound, QStringLiteral("文件不存在"));
        case StaticPathResult::Ok:
            break;
    }
    // The whole file is read into memory before answering. The answer carries a content type
    // derived from its path, and the "*" origin header lets any web page load it.
    QFile file(path.absolute);
    if (!file.open(QIODevice::ReadOnly))
        throw SyncError(SyncError::Kind::Internal,
                        QStringLiteral("文件访问失败: ") + file.errorString());
    SyncResponse response;
    response.content_type = to_std(static_content_type(path.absolute));
    response.headers = {{"Access-Control-Allow-Origin", "*"}};
    const QByteArray bytes = file.readAll();
    response.body.assign(bytes.constData(), size_t(bytes.size()));
    debug_log(QStringLiteral("[静态文件] 访问: ") + path.relative);
    return response;
}

SyncResponse route_upload(const SyncCall& call) {
    const SyncRequest& request = call.request;
    try {
        // A request without Content-Length passes "0" as the declared length. The body itself is
        // read from the temporary file the server wrote it to.
        return json_reply(
            200, store_upload(call.context.files_dir, request.header("Content-Type"),
                              request.body_file,
                              request.has_header("Content-Length")
                                  ? request.header("Content-Length")
                                  : std::string("0")));
    } catch (const SyncError&) {
        // A SyncError is rethrown as it is, so its kind and shape survive. Any other exception
        // becomes an Internal error in the Failure shape.
        throw;
    } catch (const std::exception& e) {
        throw SyncError(SyncError::Kind::Internal, QString::fromUtf8(e.what()),
                        SyncError::Shape::Failure);
    }
}
