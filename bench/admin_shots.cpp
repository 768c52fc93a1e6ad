// Pictures of the administrator's pages in the main window, and of their dialogs, for a visual
// check. Run under xvfb-run with an output folder: `xvfb-run -a build/bench/admin_shots
// /tmp/shots`.
#include "admin/dictionary_page.h"
#include "admin/sub_account_dialog.h"
#include "admin/sub_accounts.h"
#include "core/paths.h"
#include "core/schema.h"
#include "shell/main_win.h"
#include "sync/sync_server.h"

#include "shots.h"

#include "core/clock.h"
#include "core/database.h"

// Seeds a fresh database, starts a local sync server with one user marked online, then opens the
// main window as the administrator and saves one picture per page. After that it saves the
// sub-account add and edit dialogs and the dictionary add dialog. The server is stopped only after
// the last picture.
int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    init_db();
    add_sub_account(
        QStringLiteral("lixiaohong"), QStringLiteral("pw"),
        {QStringLiteral("居民信息"), QStringLiteral("低保户"), QStringLiteral("党员管理")}, 1,
        QStringLiteral("admin"));
    add_sub_account(QStringLiteral("wangqiang"), QStringLiteral("pw"), {QStringLiteral("居民信息")},
                    1, QStringLiteral("admin"));
    // The second account is switched off after it is created, so the sub-account page shows an
    // inactive row. find_account is dereferenced directly, so the account added just above must
    // exist.
    set_sub_account_active(find_account(QStringLiteral("wangqiang"))->id, false,
                           QStringLiteral("admin"));
    // One script fills the dictionary overrides, one custom module and two log rows, so the
    // dictionary, module and operation-log pages have content.
    open_db()->exec_script(QStringLiteral(
        "INSERT INTO dict_config (original_text, custom_text, enabled) VALUES "
        "('居民信息', '村民信息', 1), ('党建管理', '红色党建', 1);"
        "INSERT INTO custom_modules (name, identifier, icon, description, sort_order) VALUES "
        "('走访记录', 'visit', '🏠', '网格员入户走访的记录，按月汇总上报镇政府。', 1);"
        "INSERT INTO sys_log (op_time, op_user, op_type, op_desc, op_module, op_ip, source_user) "
        "VALUES ('2026-12-01 08:30:12', 'admin', '登录', '用户登录成功', '系统', '127.0.0.1', ''),"
        "('2026-12-01 09:02:45', 'lixiaohong', '新增', '新增居民：王建华', '居民信息', "
        "'192.168.1.23', 'lixiaohong');"));
    SyncServer server;
    // Port 0 lets the system pick a free port. touch then puts the first sub-account into the
    // server's online list with the current sync stamp.
    server.start(QStringLiteral("127.0.0.1"), 0);
    server.online_users().touch(QStringLiteral("lixiaohong"), get_sync_stamp());

    MainWin window(QStringLiteral("admin"), QStringLiteral("admin"), QVariant(), 1);
    // The window lives on the stack, so Qt must not delete it when it closes.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1280, 800);
    window.show();
    // Each pair is a page's displayed name and the file name its picture is saved under. Pages are
    // found by that name. The last entry reuses the custom module's name from the script above, so
    // it depends on that row.
    const QList<QPair<QString, QString>> pages = {
        {QStringLiteral("子账号管理"), QStringLiteral("sub_accounts")},
        {QStringLiteral("功能管理"), QStringLiteral("module_settings")},
        {QStringLiteral("字典管理"), QStringLiteral("dictionary")},
        {QStringLiteral("平台设置"), QStringLiteral("platform_settings")},
        {QStringLiteral("logo设置"), QStringLiteral("logo_settings")},
        {QStringLiteral("操作日志"), QStringLiteral("operation_log")},
        {QStringLiteral("走访记录"), QStringLiteral("custom_module")},
    };
    for (const auto& [name, file] : pages) {
        window.switch_to_page_by_name(name);
        save_shot(&window, out, file);
    }

    SubAccountDialog add;
    save_shot(&add, out, QStringLiteral("sub_account_add_dialog"), AfterShot::Hide);
    // The edit dialog gets the first sub-account's stored module list, so it opens with that
    // account's three modules.
    SubAccountDialog edit(QStringLiteral("lixiaohong"),
                          find_account(QStringLiteral("lixiaohong"))->modules);
    save_shot(&edit, out, QStringLiteral("sub_account_edit_dialog"), AfterShot::Hide);
    DictAddDialog dict;
    save_shot(&dict, out, QStringLiteral("dictionary_add_dialog"), AfterShot::Hide);
    server.stop();
    return 0;
}
