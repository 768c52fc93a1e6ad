#pragma once
// What the sync page computes without widgets: the connection code for the app and its QR
// image, the address this PC is reached at, and the network diagnosis with its report.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// "http://<ip>:<port>?key=<secret>": the text of the app's QR code.
QString sync_connection_code(const QString& ip, const QString& port, const QString& secret);
// The code as a QR image: 6-pixel modules, a 2-module quiet zone; null when it cannot be made.
QImage sync_qr_image(const QString& text);

struct DiagnosisCheck {
    QString mark;  // ✅ ⚠️ ❌ ℹ️
    QString name;
    QString detail;
};

struct DiagnosisInputs {
    QStringList local_ips;
    QString port_text;
    std::function<bool(int port)> port_available;
    // Whether the firewall lets the port in: nullopt when this cannot be checked.
    std::function<std::optional<bool>(int port)> firewall_open;
    bool firewall_managed = true;  // false where the platform keeps no rule for the port
    bool server_flag = false;
    bool server_thread_alive = false;
    std::optional<QString> secret;  // nullopt: unreadable
};

QList<DiagnosisCheck> diagnose_network(const DiagnosisInputs& in);
// "【网络诊断报告】", the checks, then the suggestions or the all-clear conclusion.
QString diagnosis_report(const QList<DiagnosisCheck>& checks);
