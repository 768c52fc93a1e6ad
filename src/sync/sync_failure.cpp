/*
 * Turns an HttpResponse into the text the clerk sees. An answered request is judged by its status;
 * an unanswered one by the system's reason string, which is matched without regard to case against
 * socket error phrases and Windows socket error numbers. Failures at the connect stage go through
 * connection_text, with a generic fallback. Later failures check the timeout flag, a reset, and
 * three error numbers before falling back to a generic network text.
 */
#include "sync/sync_failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {
// This is a case-insensitive substring test, and the first needle that matches ends the search.
bool has_any(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles)
        if (text.contains(QLatin1String(needle), Qt::CaseInsensitive)) return true;
    return false;
}

QString unauthorized_text(const QByteArray& body) {
    // A body that is not a JSON object gives an empty object, so only the fixed key-mismatch text
    // is left.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    // The server's own "error" field is preferred over "message", and only a non-empty one is
    // used.
    for (const char* key : {"error", "message"}) {
        const QString text = answer.value(QLatin1String(key)).toString();
        if (!text.isEmpty()) return QStringLiteral("服务器返回：") + text;
    }
    return QStringLiteral("同步密钥不匹配（401），请确认PC端和手机端/客户端填入相同的同步密钥");
}

// The connection could not be made, or broke while the request was under way.
std::optional<QString> connection_text(const QString& reason, bool timed_out) {
    // The checks run in this order, so a reason that names both a refusal and a timeout reads as a
    // refusal.
    if (has_any(reason, {"Connection refused", "10061", " actively refused"}))
        return QStringLiteral(
            "连接被拒绝：服务器未启动或端口错误，请确认PC端已启动同步服务且端口号正确");
    // The timeout flag counts even when the reason text names no timeout.
    if (timed_out || has_any(reason, {"timed out", "10060", "timeout"}))
        return QStringLiteral("连接超时：无法连接到服务器，请检查IP和端口是否正确，服务器是否启动，"
                              "以及防火墙是否放行");
    if (has_any(reason, {"No route to host", "10065", "Network is unreachable"}))
        return QStringLiteral("网络不可达：请确认设备在同一局域网内，且IP地址正确");
    if (has_any(reason, {"Name or service not known", "getaddrinfo failed",
                         "Temporary failure in name resolution", "No address associated"}))
        return QStringLiteral("无法解析主机名：请检查IP地址是否正确");
    if (has_any(reason, {"Connection reset", "10054"}))
        return QStringLiteral("连接被重置：服务器可能已停止，请重新启动同步服务");
    // Returning nullopt lets each caller choose its own fallback text.
    return std::nullopt;
}
}  // namespace

QString sync_failure_text(const HttpResponse& response) {
    if (response.ok) {
        if (response.status >= 200 && response.status < 300) return QString();
        if (response.status == 401) return unauthorized_text(response.body);
        return QStringLiteral("服务器返回错误：HTTP %1").arg(response.status);
    }
    const QString& reason = response.error;
    if (response.stage == HttpStage::Connect)
        return connection_text(reason, response.timed_out)
            .value_or(QStringLiteral("连接失败：") + reason);
    if (response.timed_out)
        return QStringLiteral("连接超时：请检查IP和端口是否正确，服务器是否启动");
    if (has_any(reason, {"Connection reset", "10054"}))
        return *connection_text(reason, false);
    if (reason.contains(QLatin1String("10061")))
        return QStringLiteral("连接被拒绝：服务器未启动或端口错误");
    if (reason.contains(QLatin1String("10060")))
        return QStringLiteral("连接超时：请检查网络和防火墙设置");
    if (reason.contains(QLatin1String("10065")))
        return QStringLiteral("网络不可达：请确认在同一局域网");
    return QStringLiteral("网络错误：") + reason;
}
