/*
 * Builds one workbook in a chosen folder with one sheet for each enabled module, in the order of
 * MODULES. Each module's sheet is written under its own try block, so one failing module is listed
 * in `failed` and the rest still go in. The run as a whole fails only when the folder is missing
 * or the workbook cannot be saved. A log row and the success message come after a good save.
 */
#include "maintenance/full_export.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/enabled_modules.h"
#include "core/logs.h"
#include "core/module_registry.h"
#include "office/xlsx_writer.h"
#include "records/register_transfer.h"

#include <QDir>
#include <QFileInfo>

QString full_export_file_name(const QDateTime& now) {
    return QStringLiteral("全部数据导出_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".xlsx");
}

FullExportResult export_all_tables(const QString& folder, const QString& user_name) {
    FullExportResult result;
    // Returns a copy of the result at the moment of failure, so on a save failure `path` and
    // `modules` still hold what was attempted.
    const auto fail = [&result](const QString& error) {
        console_print(QStringLiteral("[数据导出] ") + error);
        result.message = {QStringLiteral("error"), QStringLiteral("失败"), error};
        return result;
    };
    // The folder is checked before the writer is created, so a missing folder produces no file at
    // all.
    if (!QFileInfo(folder).isDir()) return fail(QStringLiteral("导出目录不存在：") + folder);
    result.path = QDir(folder).absoluteFilePath(full_export_file_name(now_local()));
    XlsxWriter book(result.path, true);
    for (const ModuleEntry& module : MODULES) {
        // Modules that are switched off get no sheet and are not counted as failed.
        if (!is_module_enabled(module.name)) continue;
        // The catch covers only the sheet writing, so a module whose layout or data throws leaves
        // the sheets already written in the book. For example, with three enabled modules and one
        // throwing, `modules` is 2 and `failed` has one "name：error" line.
        try {
            QStringList cut_cells;
            write_register_sheet(register_page_info(module, user_name), book, cut_cells);
            ++result.modules;
        } catch (const std::exception& e) {
            const QString error = QString::fromUtf8(e.what());
            console_print(QStringLiteral("[数据导出] 模块%1导出失败: %2").arg(module.name, error));
            result.failed << module.name + QStringLiteral("：") + error;
        }
    }
    QString error;
    // Nothing reaches disk before this save, so a failure here leaves no partial workbook, and no
    // log row is written for it.
    if (!book.save(&error)) return fail(error);
    add_log(CURRENT_USER.get(), QStringLiteral("数据导出"),
            QStringLiteral("一键全部导出%1个模块到：%2").arg(result.modules).arg(result.path));
    result.ok = true;
    QString text =
        QStringLiteral("已导出 %1 个模块数据！\n\n文件：%2").arg(result.modules).arg(result.path);
    if (!result.failed.isEmpty())
        text += QStringLiteral("\n\n以下模块导出失败，已跳过：\n") +
                result.failed.join(QLatin1Char('\n'));
    result.message = {QStringLiteral("info"), QStringLiteral("成功"), text};
    return result;
}
