#pragma once
// The import of the companion app's full backup: a safety copy of the database, the tables one
// by one (each committed on its own) by their rules, a rollback from the safety copy on cancel or
// failure, then the images into the data folder. While it runs a marker file in the data folder
// names the safety copy, so that a crash half-way is reported at the next start.

#include "core/ui_message.h"
#include "maintenance/app_backup.h"

#include <QString>
#include <QStringList>
#include <functional>

// Configuration keys whose local values survive the import of sys_config.
inline const QStringList PROTECTED_CONFIG_KEYS = {QStringLiteral("sync_secret"),
                                                  QStringLiteral("app_secret")};
// Endings of the files the images folder may bring in (any letter case).
inline const QStringList APP_BACKUP_IMAGE_SUFFIXES = {
    QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
    QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("webp")};

struct AppImportOptions {
    bool safety_copy = true;
    // Before each table, with its 1-based position; and every thousand rows with position 0.
    // False cancels: with a safety copy the database goes back to it.
    std::function<bool(int index, int count, const QString& table)> table_progress;
    // Before each image file; false stops the copying of images.
    std::function<bool(int index, int count)> image_progress;
};

struct AppImportResult {
    enum class Outcome {
        Done,              // tables (and images) went through; see the lists
        SafetyCopyFailed,  // nothing was changed
        RolledBack,        // cancelled or failed; the database is the safety copy again
        RollbackFailed,    // the database could not be put back: the user must restore by hand
    };
    Outcome outcome = Outcome::Done;
    bool cancelled = false;
    QStringList imported;  // summaries: "resident（2条，跳过1条：非字典格式×1）"
    QStringList skipped;   // "x（表不存在）"
    QStringList failed;    // "x：error"
    int total_records = 0;
    bool images_dir_found = false;
    int images_found = 0;
    int images_copied = 0;
    QStringList image_failures;  // "name: error"
    QString safety_copy;         // empty without one
    QString data_dir;
    UiMessage message;  // what to show for every outcome but Done, and for an unexpected error
};

// Imports `backup` (found at `source`) into the live database; writes the "数据导入" log row.
AppImportResult import_app_backup(const AppBackup& backup, const AppBackupSource& source,
                                  const AppImportOptions& options = {});

// The result dialog's lines: the counts ("成功导入：…" to "图片文件：…").
QString app_import_summary(const AppImportResult& result);
// The result dialog's scrolling list: the sections 【成功导入】【跳过】【失败】【图片导入】, the
// safety copy and the reminder to restart.
QString app_import_details(const AppImportResult& result);

// The notice for an import that a crash interrupted (the marker is still there), naming the
// safety copy to restore from; empty when there is none. clear_interrupted_import() removes the
// marker once the user has been told.
QString interrupted_import_notice();
void clear_interrupted_import();
