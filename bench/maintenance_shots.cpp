// Pictures of the page "数据备份恢复" and the JSON import's dialogs for a visual check. Run under
// xvfb-run with an output folder: `xvfb-run -a build/bench/maintenance_shots /tmp/shots`.
// Throw-away data folder.
#include "core/paths.h"
#include "core/schema.h"
#include "maintenance/app_backup.h"
#include "maintenance/app_backup_dialogs.h"
#include "maintenance/app_backup_import.h"
#include "maintenance/backup_page.h"
#include "ui/app_style.h"

#include "shots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    // The database is initialised in the session's data folder before any page is built.
    init_db();

    BackupPage page;
    page.resize(980, 640);
    save_shot(&page, out, QStringLiteral("backup_page"), AfterShot::Hide);

    BackupSourceDialog source;
    save_shot(&source, out, QStringLiteral("backup_source_dialog"), AfterShot::Hide);

    // An app backup folder is laid out by hand: images/id_cards holds an empty a.jpg, made just by
    // opening it for writing.
    const QString folder = session.data_dir() + QStringLiteral("/app_backup");
    QDir().mkpath(folder + QStringLiteral("/images/id_cards"));
    QFile(folder + QStringLiteral("/images/id_cards/a.jpg")).open(QIODevice::WriteOnly);
    QFile json(folder + QStringLiteral("/data.json"));
    json.open(QIODevice::WriteOnly);
    // The resident table mixes two object rows with the plain string "坏行", so the confirm and
    // result dialogs show how a row that is not an object is handled.
    json.write(R"({"type": "village_full_backup", "backup_time": "2026-12-01 08:00:00",
        "version": "2.3.1", "tables": {
        "resident": [{"id": 1, "name": "王建华", "gender": "男"}, "坏行", {"id": 2, "name": "刘桂兰"}],
        "village_groups": [{"group_name": "第一村民组"}],
        "sys_user": [{"username": "clerk", "password": "x", "role": "sub_user"}],
        "sys_log": [{"op_type": "新增", "op_desc": "App新增居民"}],
        "photo_cache": [{"path": "a.jpg"}]}})");
    json.close();
    UiMessage error;
    // The folder gives the source whose json_path AppBackup::load reads; error receives any
    // message from either step.
    const auto backup_source = app_backup_source_from_folder(folder, &error);
    const auto backup = AppBackup::load(backup_source->json_path, &error);
    ImportConfirmDialog confirm(*backup);
    save_shot(&confirm, out, QStringLiteral("import_confirm_dialog"), AfterShot::Hide);

    // The import really runs against the throw-away database, and its result is what the last
    // dialog pictures.
    const AppImportResult result = import_app_backup(*backup, *backup_source);
    ImportResultDialog done(result);
    save_shot(&done, out, QStringLiteral("import_result_dialog"), AfterShot::Hide);
    return 0;
}
