/*
 * Runs each template operation as a single call: open a database connection, run the storage
 * function, and write a log row of type 开具证明 only after the store succeeded. The outcome is packed
 * into a UiMessage or UiResult for the caller to show. Any exception from opening or storing is
 * caught here and becomes an error message built from what(), so callers get a result rather than
 * a throw.
 */
#include "certificates/cert_template_actions.h"

#include "certificates/cert_templates.h"
#include "core/database.h"
#include "core/logs.h"

namespace {
const QString LOG_TYPE = QStringLiteral("开具证明");

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
}  // namespace

TemplateAdded add_template_from_copy(const TemplateCopy& copy, const QString& name,
                                     const QString& user) {
    // out.id stays 0 unless the insert returns an id, so callers can test the id to know whether a
    // row was added.
    TemplateAdded out;
    const QString trimmed = name.trimmed();
    try {
        auto conn = open_db();
        out.id = add_cert_template(*conn, trimmed, copy.path, copy.fields, user);
    } catch (const std::exception& e) {
        // No row will point at the copy after a failed insert, so it is deleted here rather than
        // left on disk.
        discard_template_copy(copy.path);
        out.message = {QStringLiteral("error"), QStringLiteral("保存失败"),
                       QStringLiteral("保存模板到数据库失败：") + error_text(e)};
        return out;
    }
    add_log(user, LOG_TYPE, QStringLiteral("上传模板：") + trimmed);
    out.message = {QStringLiteral("info"), QStringLiteral("上传成功"),
                   QStringLiteral("模板上传成功！\n识别到 %1 个变量：%2")
                       .arg(copy.fields.size())
                       .arg(copy.fields.join(QStringLiteral(", ")))};
    return out;
}

UiResult save_template_edit(qint64 id, const QString& name, const QString& file_path,
                            const QStringList& fields, const QString& user) {
    const QString trimmed = name.trimmed();
    // The empty-name check runs before any database work; add_template_from_copy has no such check
    // and relies on its caller.
    if (trimmed.isEmpty())
        return {false, {QStringLiteral("warning"), QStringLiteral("提示"), QStringLiteral("请输入模板名称")}};
    try {
        auto conn = open_db();
        update_cert_template(*conn, id, trimmed, file_path, fields);
    } catch (const std::exception& e) {
        return {false, {QStringLiteral("error"), QStringLiteral("保存失败"),
                        QStringLiteral("保存失败：") + error_text(e)}};
    }
    add_log(user, LOG_TYPE, QStringLiteral("编辑模板：") + trimmed);
    return {true, {}};
}

UiResult remove_template(qint64 id, const QString& user) {
    try {
        auto conn = open_db();
        delete_cert_template(*conn, id);
    } catch (const std::exception& e) {
        return {false, {QStringLiteral("error"), QStringLiteral("删除失败"),
                        QStringLiteral("删除模板失败：") + error_text(e)}};
    }
    // Only the id is logged, because this function never reads the template's name before the row
    // is deleted.
    add_log(user, LOG_TYPE, QStringLiteral("删除模板ID：%1").arg(id));
    return {true, {QStringLiteral("info"), QStringLiteral("成功"), QStringLiteral("模板已删除")}};
}
