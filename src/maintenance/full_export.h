#pragma once
// The export of every enabled register into one workbook, one sheet per module (the page's
// "一键全部导出" and the top bar's quick export).

#include "core/ui_message.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// "全部数据导出_" + yyyyMMdd_HHmmss + ".xlsx"
QString full_export_file_name(const QDateTime& now);

struct FullExportResult {
    bool ok = false;
    QString path;
    int modules = 0;     // sheets written
    QStringList failed;  // modules skipped: "模块名：error"
    UiMessage message;  // "成功" / "已导出 n 个模块数据！…" or "失败" with the error
};

// Writes every enabled module, in registry order, under the effective columns of `user_name`'s
// layouts into a new workbook in `folder` (log row "数据导出"). A module that fails is skipped;
// the file appears only when the whole workbook was saved.
FullExportResult export_all_tables(const QString& folder, const QString& user_name);
