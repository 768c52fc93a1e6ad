// Pictures of the main window's top bar (administrator with a waiting entry, sub-account), the
// page "办公文件夹" after a search and the page "关于软件", for a visual check. Run under xvfb-run
// with an output folder: `xvfb-run -a build/bench/edges_shots /tmp/shots`.
#include "core/config_store.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/sqlite_db.h"
#include "shell/main_win.h"
#include "utilities/about_page.h"
#include "utilities/office_folder_page.h"

#include "shots.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    // The home page's charts: the plugin beside the program.
    if (qEnvironmentVariableIsEmpty("HLT_TEST_PLUGIN_DIR"))
        qputenv("HLT_TEST_PLUGIN_DIR",
                (QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).toUtf8());
    init_db();

    {
        // One entry waits for audit: the bell carries its dot.
        open_db()->exec(
            QStringLiteral("INSERT INTO pending_data (table_name, data_json, status) "
                           "VALUES ('resident', '{}', 'pending')"));
        MainWin admin(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
        admin.setAttribute(Qt::WA_DeleteOnClose, false);
        admin.resize(1280, 760);
        save_shot(&admin, out, QStringLiteral("main_window_admin"), AfterShot::Hide);
        MainWin clerk(QStringLiteral("clerk"), QStringLiteral("sub_user"),
                      QVariant(QStringLiteral("[\"低保户\"]")), 7);
        clerk.setAttribute(Qt::WA_DeleteOnClose, false);
        clerk.resize(1280, 760);
        save_shot(&clerk, out, QStringLiteral("main_window_clerk"), AfterShot::Hide);
    }

    const QString office = session.data_dir() + QStringLiteral("/办公文件");
    for (const char* name :
         {"2024年度工作报告.docx", "低保/2024低保复核名单.xlsx", "低保/低保户走访记录.docx",
          "会议/村民代表大会记录.docx", "会议/2024年第三季度工作报告.pdf"}) {
        const QString path = office + QLatin1Char('/') + QString::fromUtf8(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(3000, 'x'));
    }
    set_sys_config(QStringLiteral("office_folder_path"), office);
    OfficeFolderPage folder;
    folder.resize(1040, 700);
    folder.show();
    folder.search_edit->setText(QStringLiteral("报告"));
    folder.search_office_files();
    if (!QTest::qWaitFor([&] { return !folder.busy(); }, 10000)) return 1;
    save_shot(&folder, out, QStringLiteral("office_folder_page"), AfterShot::Hide);

    AboutPage about;
    about.resize(1040, 900);
    save_shot(&about, out, QStringLiteral("about_page"), AfterShot::Hide);
    return 0;
}
