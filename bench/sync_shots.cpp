// Pictures of the page "数据同步" for a visual check: the server stopped, the server running
// with its QR code, the network diagnosis, and a sub-account's page. Run under xvfb-run with an
// output folder: `xvfb-run -a build/bench/sync_shots /tmp/shots`. Throw-away data folder.
#include "core/config_store.h"
#include "core/schema.h"
#include "support/test_context.h"
#include "sync/sync_page.h"
#include "ui/app_style.h"

#include "shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
QPushButton* button_named(QWidget* parent, const QString& text) {
    for (QPushButton* candidate : parent->findChildren<QPushButton*>())
        if (candidate->text() == text) return candidate;
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    init_db();
    set_config(QStringLiteral("sync_secret"), QStringLiteral("cun-8f3k"));

    TestContext admin;
    SyncPage page(nullptr, &admin);
    page.resize(1000, 1180);
    save_shot(&page, out, QStringLiteral("sync_page_stopped"));

    page.findChild<QLineEdit*>(QStringLiteral("hostPortEdit"))->setText(QStringLiteral("18888"));
    page.findChild<QCheckBox*>(QStringLiteral("allowExternalCheck"))->setChecked(false);
    button_named(&page, QStringLiteral("启动服务"))->click();
    save_shot(&page, out, QStringLiteral("sync_page_running"));

    // The diagnosis dialog is modal: grab it once it is up, then close it.
    QTimer::singleShot(500, [&out] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                dialog->grab().save(out + QStringLiteral("/sync_diagnosis.png"));
                dialog->accept();
            }
    });
    button_named(&page, QStringLiteral("诊断网络"))->click();
    button_named(&page, QStringLiteral("停止服务"))->click();
    page.hide();

    set_sys_config(QStringLiteral("master_ip"), QStringLiteral("192.168.1.100"));
    TestContext clerk;
    clerk.user = Session{QStringLiteral("clerk"), QStringLiteral("sub_user"), 2, {}};
    SyncPage sub_page(nullptr, &clerk);
    sub_page.resize(1000, 1380);
    save_shot(&sub_page, out, QStringLiteral("sync_page_sub_account"));
    return 0;
}
