// Pictures of the page "数据备份恢复" and the JSON import's dialogs for a visual check. Run under
// xvfb-run with an output folder: `xvfb-run -a build/bench/maintenance_shots /tmp/shots`.
// Throw-away data folder.
#include "core/paths.h"
#include "core/schema.h"
#include "maintenance/app_backup.h"
#include "maintenance/app_backup_dialogs.h"
#include "maintenance/app_backup_import.h"
#include "maintenance/backup_page.h"
#include "shell/qt_translations.h"
#include "ui/app_style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
void save(QWidget* widget, const QString& dir, const QString& name) {
    widget->show();
    QTest::qWait(300);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    widget->hide();
}
}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    qputenv("APPDATA", data.path().toUtf8());
    HltApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    app.setStyleSheet(FLAT_QSS());
    install_qt_translations(app, load_qt_translations(qt_translation_dirs(), app.thread()));
    init_db();

    BackupPage page;
    page.resize(980, 640);
    save(&page, out, QStringLiteral("backup_page"));

    BackupSourceDialog source;
    save(&source, out, QStringLiteral("backup_source_dialog"));

    const QString folder = data.filePath(QStringLiteral("app_backup"));
    QDir().mkpath(folder + QStringLiteral("/images/id_cards"));
    QFile(folder + QStringLiteral("/images/id_cards/a.jpg")).open(QIODevice::WriteOnly);
    QFile json(folder + QStringLiteral("/data.json"));
    json.open(QIODevice::WriteOnly);
    json.write(R"({"type": "village_full_backup", "backup_time": "2026-12-01 08:00:00",
        "version": "2.3.1", "tables": {
        "resident": [{"id": 1, "name": "王建华", "gender": "男"}, "坏行", {"id": 2, "name": "刘桂兰"}],
        "village_groups": [{"group_name": "第一村民组"}],
        "sys_user": [{"username": "clerk", "password": "x", "role": "sub_user"}],
        "sys_log": [{"op_type": "新增", "op_desc": "App新增居民"}],
        "photo_cache": [{"path": "a.jpg"}]}})");
    json.close();
    UiMessage error;
    const auto backup_source = app_backup_source_from_folder(folder, &error);
    const auto backup = AppBackup::load(backup_source->json_path, &error);
    ImportConfirmDialog confirm(*backup);
    save(&confirm, out, QStringLiteral("import_confirm_dialog"));

    const AppImportResult result = import_app_backup(*backup, *backup_source);
    ImportResultDialog done(result);
    save(&done, out, QStringLiteral("import_result_dialog"));
    return 0;
}
