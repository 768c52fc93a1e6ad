/*
 * Lays out the administrator's backup page and wires its four buttons to slots. Each slot asks the
 * user through prompts(), hands the work to a core function and shows the message that function
 * returns. The app import goes through several steps in order: the source dialog, then a folder or
 * file dialog, then loading the JSON, then the confirm dialog, which also gives the safety-copy
 * choice. After that, run_import drives two modal progress dialogs through the import's callbacks
 * and finally shows the result dialog, but only when the outcome is Done.
 */
#include "maintenance/backup_page.h"

#include "core/clock.h"
#include "core/current_user.h"
#include "maintenance/app_backup.h"
#include "maintenance/app_backup_dialogs.h"
#include "maintenance/app_backup_import.h"
#include "maintenance/database_backup.h"
#include "maintenance/full_export.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

BackupPage::BackupPage(QWidget* parent, AppContext* context) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("backupPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(
        text_label(QStringLiteral("数据备份与恢复"), QStringLiteral("pageTitle"), this));
    layout->addWidget(text_label(QStringLiteral("定期备份数据库，防止数据丢失"),
                                 QStringLiteral("hintText"), this));

    auto* backup = page_button(QStringLiteral("备份数据库"), QStringLiteral("btnInfo"), this);
    auto* restore = page_button(QStringLiteral("从备份恢复"), QStringLiteral("btnWarning"), this);
    layout->addWidget(card(this, QString(), QString(), {backup, restore}));

    auto* import_json =
        page_button(QStringLiteral("从JSON导入恢复（app备份）"), QStringLiteral("btnOrange"), this);
    layout->addWidget(
        card(this, QStringLiteral("App备份导入"),
             QStringLiteral("从App端导出的JSON全量备份文件恢复数据，导入前自动备份当前数"
                            "据库，支持回滚"),
             {import_json}));

    auto* export_all =
        page_button(QStringLiteral("一键全部导出"), QStringLiteral("btnSuccess"), this);
    layout->addWidget(card(this, QStringLiteral("数据导出"),
                           QStringLiteral("一键导出全部业务表格数据为Excel文件，每个模块一个Sheet"),
                           {export_all}));
    layout->addStretch();

    connect(backup, &QPushButton::clicked, this, &BackupPage::backup_database_clicked);
    connect(restore, &QPushButton::clicked, this, &BackupPage::restore_database_clicked);
    connect(import_json, &QPushButton::clicked, this, &BackupPage::import_json_clicked);
    connect(export_all, &QPushButton::clicked, this, &BackupPage::export_all_clicked);
}

void BackupPage::backup_database_clicked() {
    const QString target =
        prompts().save_file_name(this, QStringLiteral("备份数据库"),
                                 database_backup_default_name(now_local()), DATABASE_FILE_FILTER);
    // An empty name means the save dialog was cancelled, so nothing is written.
    if (target.isEmpty()) return;
    prompts().show(this, backup_database(target).message);
}

void BackupPage::restore_database_clicked() {
    // Safety copies have no ".db" ending: the user may pick any file; it is checked first.
    const QString source =
        prompts().open_file_name(this, QStringLiteral("选择备份文件"), QString(),
                                 DATABASE_FILE_FILTER + QStringLiteral(";;所有文件 (*)"));
    if (source.isEmpty()) return;
    if (!prompts().question(this, QStringLiteral("确认恢复"),
                            QStringLiteral("恢复将覆盖当前数据，确定继续吗？")))
        return;
    // The wait cursor covers only the restore itself, so the result's message is shown with the
    // normal cursor, whether the restore succeeded or not.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DatabaseCopyResult result = restore_database(source);
    QApplication::restoreOverrideCursor();
    prompts().show(this, result.message);
}

void BackupPage::export_all_clicked() {
    export_all_with_prompts(this);
}

// Shared by this page's button and any other caller that passes its own parent widget for the
// dialogs.
void export_all_with_prompts(QWidget* parent) {
    const QString folder = prompts().existing_directory(parent, QStringLiteral("选择导出目录"));
    if (folder.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FullExportResult result = export_all_tables(folder, CURRENT_USER.get());
    QApplication::restoreOverrideCursor();
    prompts().show(parent, result.message);
}

// Each cancel along the way returns nullopt without a message. Only the folder path validates here
// and shows its own error; a picked JSON file is checked later by AppBackup::load.
std::optional<AppBackupSource> BackupPage::choose_app_backup_source() {
    BackupSourceDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (dialog.choice() == BackupSourceDialog::BackupFolder) {
        const QString folder =
            prompts().existing_directory(this, QStringLiteral("选择App备份文件夹"));
        if (folder.isEmpty()) return std::nullopt;
        UiMessage error;
        const auto source = app_backup_source_from_folder(folder, &error);
        if (!source) prompts().show(this, error);
        return source;
    }
    const QString file = prompts().open_file_name(this, QStringLiteral("选择App备份JSON文件"),
                                                  QString(), APP_BACKUP_FILE_FILTERS);
    if (file.isEmpty()) return std::nullopt;
    return app_backup_source_from_file(file);
}

void BackupPage::import_json_clicked() {
    try {
        const std::optional<AppBackupSource> source = choose_app_backup_source();
        if (!source) return;
        UiMessage error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The cursor is restored before the null check, so the load error is shown with the normal
        // cursor.
        const std::unique_ptr<AppBackup> backup = AppBackup::load(source->json_path, &error);
        QApplication::restoreOverrideCursor();
        if (!backup) {
            prompts().show(this, error);
            return;
        }
        ImportConfirmDialog confirm(*backup, this);
        if (confirm.exec() != QDialog::Accepted) return;
        // The confirm dialog decides whether import_app_backup makes a safety copy before changing
        // the database.
        run_import(*backup, *source, confirm.safety_copy());
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("导入失败"),
                           QStringLiteral("JSON导入恢复失败：") + QString::fromUtf8(e.what()));
    }
}

void BackupPage::run_import(const AppBackup& backup, const AppBackupSource& source,
                            bool safety_copy) {
    // The tables dialog runs from 0 to count; its value is the number of tables already finished.
    const int count = int(backup.tables().size());
    QProgressDialog tables(QStringLiteral("正在导入数据..."), QStringLiteral("取消"), 0, count,
                           this);
    tables.setObjectName(QStringLiteral("importProgress"));
    tables.setWindowTitle(QStringLiteral("JSON导入恢复"));
    tables.setWindowModality(Qt::WindowModal);
    tables.setMinimumDuration(0);
    tables.setValue(0);
    std::unique_ptr<QProgressDialog> images;

    AppImportOptions options;
    options.safety_copy = safety_copy;
    // Index 0 is the every-thousand-rows call, so it leaves the label and bar as they are and only
    // pumps events and checks for cancel. For a table, the bar shows how many are done: with 5
    // tables, the call for table 3 labels "(3/5)" and sets the value to 2.
    options.table_progress = [&tables](int index, int total, const QString& table) {
        if (index > 0) {
            tables.setLabelText(
                QStringLiteral("正在导入：%1 (%2/%3)").arg(table).arg(index).arg(total));
            tables.setValue(index - 1);
        }
        // Pumping events lets the Cancel click be seen while the import runs on the GUI thread;
        // returning false makes the import roll back when a safety copy exists.
        QApplication::processEvents();
        return !tables.wasCanceled();
    };
    // The images dialog is created on the first image call, because only then is the image total
    // known. At that point the tables bar is filled to count, since every table has been imported.
    options.image_progress = [this, &tables, &images, count](int index, int total) {
        if (!images) {
            tables.setValue(count);
            images = std::make_unique<QProgressDialog>(QStringLiteral("正在导入图片文件..."),
                                                       QStringLiteral("取消"), 0, total, this);
            images->setObjectName(QStringLiteral("imageProgress"));
            images->setWindowTitle(QStringLiteral("导入图片"));
            images->setWindowModality(Qt::WindowModal);
            images->setMinimumDuration(0);
        }
        images->setLabelText(QStringLiteral("正在导入图片 (%1/%2)...").arg(index).arg(total));
        // Same index-1 rule as the tables: the bar shows the files already copied.
        images->setValue(index - 1);
        QApplication::processEvents();
        return !images->wasCanceled();
    };
    // The import runs on this thread and only returns when it has finished; the dialogs move only
    // through the callbacks above.
    const AppImportResult result = import_app_backup(backup, source, options);
    // Both dialogs are finished before any message appears: the tables bar is filled and the
    // images dialog, if one was created, is destroyed.
    tables.setValue(count);
    images.reset();
    // A message comes for every outcome other than Done, and for an unexpected error. Only Done
    // goes on to the detailed result dialog.
    if (!result.message.empty()) prompts().show(this, result.message);
    if (result.outcome != AppImportResult::Outcome::Done) return;
    ImportResultDialog dialog(result, this);
    dialog.exec();
}
