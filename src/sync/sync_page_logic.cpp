/*
 * Builds the sync page's results that need no widgets: the connection text the app scans, its QR
 * rendering, and a fixed run of network checks that diagnosis_report turns into text.
 * diagnose_network only reads DiagnosisInputs and calls the two callbacks it carries. It appends
 * exactly five checks in this order: IP, port, firewall, server and secret. diagnosis_report
 * chooses suggestions from the mark constants and from substrings of the check names, so renaming
 * either changes the report.
 */
#include "sync/sync_page_logic.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

namespace {
const QString OK_MARK = QStringLiteral("✅");
const QString WARN_MARK = QStringLiteral("⚠️");
const QString BAD_MARK = QStringLiteral("❌");
const QString INFO_MARK = QStringLiteral("ℹ️");
}  // namespace

QString sync_connection_code(const QString& ip, const QString& port, const QString& secret) {
    return QStringLiteral("http://%1:%2?key=%3").arg(ip, port, secret);
}

QImage sync_qr_image(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that fits, at error-correction level M
    // in 8-bit mode; the unique_ptr frees the symbol on every return.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    // A failed encoding yields a null QImage, which callers can test with isNull().
    if (!code) return QImage();
    constexpr int MODULE = 6;
    constexpr int QUIET = 2;
    // A version 1 symbol is 21 modules wide, so the side is (21 + 4) × 6 = 150 pixels.
    const int side = (code->width + 2 * QUIET) * MODULE;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + QUIET) * MODULE, (y + QUIET) * MODULE, MODULE, MODULE,
                                 Qt::black);
    return image;
}

QList<DiagnosisCheck> diagnose_network(const DiagnosisInputs& in) {
    QList<DiagnosisCheck> checks;
    const QString ip_name = QStringLiteral("本机IP");
    if (!in.local_ips.isEmpty() && in.local_ips != QStringList{QStringLiteral("127.0.0.1")})
        checks.append({OK_MARK, ip_name, in.local_ips.join(QStringLiteral("、"))});
    else
        checks.append({WARN_MARK, ip_name, QStringLiteral("未检测到局域网IP，请检查网络连接")});

    bool numeric = false;
    // Blanks around the number are tolerated; an empty field or text such as 88a fails the
    // conversion.
    const int port = in.port_text.trimmed().toInt(&numeric);
    if (!numeric) {
        checks.append({BAD_MARK, QStringLiteral("端口"), QStringLiteral("端口号格式错误")});
    } else if (in.port_available && in.port_available(port)) {
        checks.append({OK_MARK, QStringLiteral("端口%1").arg(port),
                       QStringLiteral("端口可用（未被占用）")});
    } else {
        checks.append({BAD_MARK, QStringLiteral("端口%1").arg(port),
                       QStringLiteral("端口已被占用！请更换端口或关闭占用程序")});
    }

    const QString firewall = QStringLiteral("防火墙");
    // The firewall callback runs only for a numeric port; a missing callback and a nullopt result
    // both end in the cannot-detect warning.
    const std::optional<bool> open =
        numeric && in.firewall_open ? in.firewall_open(port) : std::nullopt;
    if (!numeric || !open) {
        checks.append({WARN_MARK, firewall, QStringLiteral("无法检测防火墙状态")});
    } else if (!in.firewall_managed) {
        // No Windows firewall here: say what was found instead of pretending to have a rule.
        checks.append({INFO_MARK, firewall,
                       QStringLiteral("本系统不使用Windows防火墙规则，端口%1无需放行；"
                                      "如其他设备仍连不上，请检查本机防火墙（如ufw）设置")
                           .arg(port)});
    } else if (*open) {
        checks.append({OK_MARK, firewall, QStringLiteral("已放行端口%1").arg(port)});
    } else {
        checks.append({WARN_MARK, firewall,
                       QStringLiteral("未检测到放行规则，启动服务时会自动添加；"
                                      "如连接失败请手动放行端口%1")
                           .arg(port)});
    }

    const QString server = QStringLiteral("服务器");
    // server_thread_alive matters only when server_flag is set; a live thread with the flag
    // cleared still reports the service as not started.
    if (in.server_flag && in.server_thread_alive)
        checks.append({OK_MARK, server, QStringLiteral("同步服务正在运行")});
    else if (in.server_flag)
        checks.append({BAD_MARK, server,
                       QStringLiteral("服务标记为运行中但线程已停止！请重启服务")});
    else
        checks.append({INFO_MARK, server, QStringLiteral("同步服务未启动")});

    // The secret itself becomes the detail, so the report text contains it.
    if (in.secret)
        checks.append({INFO_MARK, QStringLiteral("同步密钥"), *in.secret});
    else
        checks.append({WARN_MARK, QStringLiteral("同步密钥"), QStringLiteral("无法读取")});
    return checks;
}

QString diagnosis_report(const QList<DiagnosisCheck>& checks) {
    QStringList lines{QStringLiteral("【网络诊断报告】"), QString()};
    QStringList suggestions;
    for (const DiagnosisCheck& check : checks) {
        lines << QStringLiteral("%1 %2：%3").arg(check.mark, check.name, check.detail);
        if (check.mark != BAD_MARK && check.mark != WARN_MARK) continue;
        // Only warnings and failures reach this point. A malformed port, whose detail lacks the
        // occupied wording, matches none of these branches, and neither does the secret warning;
        // both still set trouble below, so the suggestion heading can appear with fewer lines than
        // problems.
        if (check.name.contains(QStringLiteral("端口")) && check.detail.contains(QStringLiteral("占用")))
            suggestions << QStringLiteral("• %1：更换端口号（如8889），或关闭占用该端口的程序")
                               .arg(check.name);
        else if (check.name.contains(QStringLiteral("防火墙")))
            suggestions << QStringLiteral("• %1：启动服务后会自动添加防火墙规则；如仍失败，"
                                          "请以管理员身份运行程序，或在Windows防火墙中手动放行")
                               .arg(check.name);
        else if (check.name.contains(QStringLiteral("IP")))
            suggestions << QStringLiteral("• %1：请确保电脑已连接局域网，WiFi/网线正常").arg(check.name);
        else if (check.name.contains(QStringLiteral("服务器")) &&
                 check.detail.contains(QStringLiteral("线程")))
            suggestions << QStringLiteral("• %1：点击停止服务后重新启动").arg(check.name);
    }
    lines << QString();
    bool trouble = false;
    for (const DiagnosisCheck& check : checks)
        trouble = trouble || check.mark == BAD_MARK || check.mark == WARN_MARK;
    if (trouble) {
        lines << QStringLiteral("【修复建议】");
        lines << suggestions;
    } else {
        lines << QStringLiteral("【结论】所有检测项正常，局域网连接应该可以正常工作。");
    }
    // The empty entries give the blank lines after the title and before the closing section.
    return lines.join(QLatin1Char('\n'));
}
