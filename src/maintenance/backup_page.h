#pragma once
// The administrator's page "数据备份恢复": database backup and restore, the app backup's
// import and the export of every register. The work is done in the core functions.

#include "ui/page.h"

#include <QWidget>

class AppContext;
class AppBackup;
struct AppBackupSource;

class BackupPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit BackupPage(QWidget* parent = nullptr, AppContext* context = nullptr);

public slots:
    void backup_database_clicked();
    void restore_database_clicked();
    void import_json_clicked();
    void export_all_clicked();

private:
    // The source the user picks through the source dialog and the file dialogs; nullopt when
    // cancelled or wrong (the error was shown).
    std::optional<AppBackupSource> choose_app_backup_source();
    void run_import(const AppBackup& backup, const AppBackupSource& source, bool safety_copy);

    AppContext* m_context;
};

// Asks for a folder and exports every register into one workbook there, with the result's
// message (this page's "一键全部导出" and the top bar's quick export).
void export_all_with_prompts(QWidget* parent);
