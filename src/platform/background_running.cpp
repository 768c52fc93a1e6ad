/*
 * Puts the autostart entry and the silent_mode config key behind on/off calls that return an
 * OpResult. Each call logs the change only after it succeeded. The autostart entry always points
 * at the running executable's own path.
 */
#include "platform/background_running.h"

#include "core/config_store.h"
#include "core/logs.h"
#include "platform/autostart.h"

#include <QCoreApplication>

namespace {
const QString SILENT_MODE_KEY = QStringLiteral("silent_mode");

QString switched(bool on, const QString& what) {
    return (on ? QStringLiteral("开启") : QStringLiteral("关闭")) + what;
}
}  // namespace

bool start_with_system_enabled() {
    return is_autostart_enabled();
}

OpResult set_start_with_system(bool on, const QString& op_user) {
    const OpResult result = set_autostart(on, QCoreApplication::applicationFilePath());
    if (!result.ok) return {false, QStringLiteral("设置开机自启失败：") + result.message};
    add_log(op_user, QStringLiteral("系统设置"), switched(on, QStringLiteral("开机自启")));
    return {true, QString()};
}

bool silent_mode_enabled() {
    // A missing key falls back to "0", and any stored value other than "1" also reads as off.
    return get_config(SILENT_MODE_KEY, QStringLiteral("0")) == QStringLiteral("1");
}

OpResult set_silent_mode(bool on, const QString& op_user) {
    if (!set_config(SILENT_MODE_KEY, on ? QStringLiteral("1") : QStringLiteral("0")))
        return {false, QStringLiteral("保存设置失败")};
    add_log(op_user, QStringLiteral("系统设置"), switched(on, QStringLiteral("后台静默运行")));
    return {true, QString()};
}
