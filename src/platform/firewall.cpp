/*
 * Manages one named inbound TCP allow rule per port through netsh on Windows. On other platforms
 * every call reports that no rule is needed, that the rule exists, and that adding it succeeded.
 */
#include "platform/firewall.h"

#ifdef Q_OS_WIN
#include <QProcess>
#endif

QString firewall_rule_name(int port) {
    return QStringLiteral("禾邻通同步端口%1").arg(port);
}

#ifdef Q_OS_WIN
namespace {
// Runs netsh without a console window; the exit code, or -1 on a failure to run.
int run_netsh(const QStringList& arguments, int timeout_ms) {
    QProcess process;
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= 0x08000000;  // CREATE_NO_WINDOW
    });
    process.start(QStringLiteral("netsh"), arguments);
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        return -1;
    }
    // A crash or a kill counts as -1, so only a normal exit with code 0 reads as success to the
    // callers below.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
}  // namespace

bool firewall_rule_needed() {
    return true;
}

bool add_firewall_rule(int port) {
    const QString name = QStringLiteral("name=") + firewall_rule_name(port);
    // The rule is deleted first, with the result ignored, so that repeated calls replace the rule
    // instead of stacking rules of the same name.
    run_netsh({"advfirewall", "firewall", "delete", "rule", name}, 5000);
    return run_netsh({"advfirewall", "firewall", "add", "rule", name, "dir=in", "action=allow",
                      "protocol=TCP", QStringLiteral("localport=%1").arg(port)},
                     10000) == 0;
}

bool firewall_rule_exists(int port) {
    return run_netsh({"advfirewall", "firewall", "show", "rule",
                      QStringLiteral("name=") + firewall_rule_name(port)},
                     5000) == 0;
}
#else
bool firewall_rule_needed() {
    return false;
}
bool add_firewall_rule(int) {
    return true;
}
bool firewall_rule_exists(int) {
    return true;
}
#endif
