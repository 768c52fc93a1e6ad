/*
 * Stores the system name and the logo path in the configuration store under sys_name and
 * app_icon_path, logging name and logo changes with type 系统设置. set_logo_file checks the chosen
 * image, copies it into an icons folder under the writable app directory and stores where it went.
 * The reset functions restore the defaults without logging.
 */
#include "admin/platform_settings.h"

#include "core/config_store.h"
#include "core/logs.h"
#include "core/paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {
const QString NAME_KEY = QStringLiteral("sys_name");
const QString LOGO_KEY = QStringLiteral("app_icon_path");
const QString LOG_TYPE = QStringLiteral("系统设置");

UiResult success(const QString& text) {
    return {true, {QStringLiteral("info"), QStringLiteral("成功"), text}};
}
UiResult warning(const QString& text) {
    return {false, {QStringLiteral("warning"), QStringLiteral("提示"), text}};
}
UiResult failed(const QString& text) {
    return {false, {QStringLiteral("error"), QStringLiteral("失败"), text}};
}
}  // namespace

UiResult save_system_name(const QString& name, const QString& op_user) {
    const QString trimmed = name.trimmed();
    // The name is trimmed before the check, so a name made only of spaces is refused.
    if (trimmed.isEmpty()) return warning(QStringLiteral("名称不能为空"));
    if (!set_config(NAME_KEY, trimmed)) return failed(QStringLiteral("系统名称保存失败"));
    add_log(op_user, LOG_TYPE, QStringLiteral("修改系统名称为：") + trimmed);
    return success(QStringLiteral("系统名称已全局更新！"));
}

UiResult reset_system_name() {
    if (!set_config(NAME_KEY, DEFAULT_SYS_NAME)) return failed(QStringLiteral("系统名称保存失败"));
    return success(QStringLiteral("已恢复默认名称"));
}

UiResult set_logo_file(const QString& source, const QString& op_user) {
    const QString not_image = QStringLiteral("选择的文件不是有效的图片文件");
    const QFileInfo info(source);
    if (!info.isFile()) return warning(not_image);
    if (info.size() > LOGO_MAX_BYTES)
        return warning(QStringLiteral("图片文件过大（最大") +
                       QString::number(LOGO_MAX_BYTES / (1024 * 1024)) + QStringLiteral("MB）"));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return failed(file.errorString());
    // Read once: the bytes checked are the bytes copied, even when the source is the current
    // copy itself.
    QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // size() is read without a full decode. When the format reports no size, the result is invalid
    // and only the decode check below applies.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > LOGO_MAX_SIDE || size.height() > LOGO_MAX_SIDE))
        return warning(QStringLiteral("图片尺寸过大（最大") + QString::number(LOGO_MAX_SIDE) +
                       QStringLiteral("像素）"));
    // A full decode is the test that the bytes are an image.
    if (reader.read().isNull()) return warning(not_image);

    // Example: logo.PNG is copied as app_icon.png; a file without an extension takes the reader's
    // format name instead.
    QString suffix = info.suffix().toLower();
    if (suffix.isEmpty()) suffix = QString::fromLatin1(reader.format()).toLower();
    const QString base = get_writable_app_dir();
    const QString folder = base + QStringLiteral("/icons");
    const QString file_name = QStringLiteral("app_icon.") + suffix;
    if (!QDir().mkpath(folder)) return failed(QStringLiteral("无法创建文件夹：") + folder);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous icon in place.
    QSaveFile target(folder + QLatin1Char('/') + file_name);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
        !target.commit())
        return failed(target.errorString());
    // Inside the app directory the path is stored relative, as icons/app_icon.png; otherwise the
    // full path of the written file is stored.
    const QString stored =
        base == get_app_dir() ? QStringLiteral("icons/") + file_name : target.fileName();
    if (!set_config(LOGO_KEY, stored)) return failed(QStringLiteral("logo设置保存失败"));
    add_log(op_user, LOG_TYPE, QStringLiteral("修改logo图标"));
    return success(QStringLiteral("logo设置成功！左上角和窗口图标已同步更新。"));
}

UiResult reset_logo() {
    if (!delete_config(LOGO_KEY)) return failed(QStringLiteral("logo设置保存失败"));
    return success(QStringLiteral("已恢复默认logo图标"));
}
