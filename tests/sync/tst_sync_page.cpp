// The page "数据同步": the diagnosis report, the QR code, the secret, the server switch, and
// what a sub-account sees.
#include "core/config_store.h"
#include "support/gui_helpers.h"
#include "support/test_context.h"
#include "support/test_env.h"
#include "sync/sync_page.h"
#include "sync/sync_page_logic.h"
#include "sync/sync_protocol.h"
#include "sync_fixture.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {
// Baseline in which every check passes; each row of diagnosis_data changes one part of it (three
// for "stopped"), so the expected lines show what that change causes.
DiagnosisInputs healthy() {
    DiagnosisInputs in;
    in.local_ips = {"192.168.1.20"};
    in.port_text = "8888";
    in.port_available = [](int) { return true; };
    in.firewall_open = [](int) -> std::optional<bool> { return true; };
    in.server_flag = true;
    in.server_thread_alive = true;
    in.secret = QStringLiteral("village");
    return in;
}

// Returns the lines after the first line equal to heading, or an empty list when the heading is
// missing, so a report without a suggestions section compares equal to an empty suggestions
// column.
QStringList lines_after(const QString& report, const QString& heading) {
    const QStringList lines = report.split('\n');
    const int at = lines.indexOf(heading);
    return at < 0 ? QStringList() : lines.mid(at + 1);
}
}  // namespace

class TstSyncPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns: the change to apply to healthy(), lines that must each appear whole in the report,
    // and the exact list of suggestion lines after the suggestions heading.
    void diagnosis_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QStringList>("suggestions");
        QTest::newRow("all well") << "" << QStringList{"✅ 本机IP：192.168.1.20", "✅ 端口8888：端口可用（未被占用）",
                                                       "✅ 防火墙：已放行端口8888", "✅ 服务器：同步服务正在运行",
                                                       "ℹ️ 同步密钥：village"}
                                  << QStringList();
        // An unparsable port also turns the firewall line into a "cannot detect" warning; only the
        // firewall suggestion is expected, none for the port itself.
        QTest::newRow("port not a number")
            << "port 80a"
            << QStringList{"❌ 端口：端口号格式错误", "⚠️ 防火墙：无法检测防火墙状态"}
            << QStringList{"• 防火墙：启动服务后会自动添加防火墙规则；如仍失败，请以管理员身份运行程序，或在Windows防火墙中手动放行"};
        QTest::newRow("port taken")
            << "taken"
            << QStringList{"❌ 端口8888：端口已被占用！请更换端口或关闭占用程序"}
            << QStringList{"• 端口8888：更换端口号（如8889），或关闭占用该端口的程序"};
        QTest::newRow("no network")
            << "loopback" << QStringList{"⚠️ 本机IP：未检测到局域网IP，请检查网络连接"}
            << QStringList{"• 本机IP：请确保电脑已连接局域网，WiFi/网线正常"};
        QTest::newRow("thread gone")
            << "thread" << QStringList{"❌ 服务器：服务标记为运行中但线程已停止！请重启服务"}
            << QStringList{"• 服务器：点击停止服务后重新启动"};
        QTest::newRow("no rule") << "rule"
                                 << QStringList{"⚠️ 防火墙：未检测到放行规则，启动服务时会自动添加；如连接失败请手动放行端口8888"}
                                 << QStringList{"• 防火墙：启动服务后会自动添加防火墙规则；如仍失败，请以管理员身份运行程序，或在Windows防火墙中手动放行"};
        // firewall_managed set false yields an info line and no suggestion, so this report still
        // has to end with the all-clear conclusion.
        QTest::newRow("linux") << "unmanaged" << QStringList{"ℹ️ 防火墙：本系统不使用Windows防火墙规则，端口8888无需放行；如其他设备仍连不上，请检查本机防火墙（如ufw）设置"}
                               << QStringList();
        // Server flag and thread both off and no secret: both are reported with no suggestions,
        // but the all-clear ending is not required for this row.
        QTest::newRow("stopped, secret unreadable")
            << "stopped" << QStringList{"ℹ️ 服务器：同步服务未启动", "⚠️ 同步密钥：无法读取"} << QStringList();
    }
    void diagnosis() {
        QFETCH(QString, change);
        QFETCH(QStringList, checks);
        QFETCH(QStringList, suggestions);
        DiagnosisInputs in = healthy();
        if (change == "port 80a") in.port_text = "80a";
        if (change == "taken") in.port_available = [](int) { return false; };
        if (change == "loopback") in.local_ips = {"127.0.0.1"};
        if (change == "thread") in.server_thread_alive = false;
        if (change == "rule") in.firewall_open = [](int) -> std::optional<bool> { return false; };
        if (change == "unmanaged") in.firewall_managed = false;
        if (change == "stopped") {
            in.server_flag = false;
            in.server_thread_alive = false;
            in.secret.reset();
        }
        // The inputs go through diagnose_network first; diagnosis_report turns its results into
        // text.
        const QString report = diagnosis_report(diagnose_network(in));
        QVERIFY(report.startsWith("【网络诊断报告】\n\n"));
        // Matching against split lines rather than a substring means every expected check must be
        // a complete line of the report.
        for (const QString& line : checks) QVERIFY2(report.split('\n').contains(line), qPrintable(report));
        // Every row without suggestions except "stopped" must end with the all-clear conclusion;
        // the other rows compare the suggestion lines exactly and in order.
        if (suggestions.isEmpty() && change != "stopped") {
            QVERIFY(report.endsWith("【结论】所有检测项正常，局域网连接应该可以正常工作。"));
        } else {
            QCOMPARE(lines_after(report, "【修复建议】"), suggestions);
        }
    }

    void qr_code() {
        const QString code = sync_connection_code("192.168.1.20", "8888", "village");
        QCOMPARE(code, QStringLiteral("http://192.168.1.20:8888?key=village"));
        const QImage image = sync_qr_image(code);
        QVERIFY(!image.isNull());
        // The width must divide by 6, the border must be white and the inside of the finder
        // pattern's corner black.
        QCOMPARE(image.width() % 6, 0);
        // The quiet zone is white, the finder pattern's corner black.
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(12 + 2, 12 + 2), QColor(Qt::black));
    }

    // With the context left as constructed, the page is an administrator's one, so the sub-account
    // field checked next is absent.
    void secret_and_server() {
        TestDataDir env;
        PrivateProgramDir program;
        init_db();
        ScriptedPrompts script;
        TestContext context;
        SyncPage page(nullptr, &context);
        QVERIFY(!page.findChild<QLineEdit*>("masterIpEdit"));  // an administrator's page

        auto* secret = page.findChild<QLineEdit*>("secretEdit");
        QCOMPARE(secret->text(), get_sync_secret());
        // Three characters fall short of the four-character minimum, so saving is refused with a
        // prompt.
        secret->setText("abc");
        button(&page, "保存密钥")->click();
        QCOMPARE(script.last().text, QStringLiteral("同步密钥至少4个字符"));
        // Surrounding blanks are trimmed before saving, and the token field is refreshed from the
        // stored secret at once.
        secret->setText("  村委会密钥  ");
        button(&page, "保存密钥")->click();
        QCOMPARE(get_sync_secret(), QStringLiteral("村委会密钥"));
        QCOMPARE(page.findChild<QLineEdit*>("tokenEdit")->text(), sync_token_for("村委会密钥"));

        auto* qr = page.findChild<QLabel*>("qrLabel");
        // Before the server runs, refreshing shows the placeholder text in place of a QR image.
        button(&page, "刷新二维码")->click();
        QCOMPARE(qr->text(), QStringLiteral("请先启动\n同步服务器"));

        page.findChild<QCheckBox*>("allowExternalCheck")->setChecked(false);
        const int port = system_chosen_port();
        page.findChild<QLineEdit*>("hostPortEdit")->setText(QString::number(port));
        button(&page, "启动服务")->click();
        // On failure, every prompt shown so far is printed, since a refused start reports itself
        // through them.
        QVERIFY2(page.findChild<QLabel*>("serverStatus")->text().startsWith(
                     QStringLiteral("✅ 服务运行中 | 绑定127.0.0.1（仅本机） | 端口%1").arg(port)),
                 qPrintable(script.messages().join('\n')));
        QVERIFY(!qr->pixmap().isNull());
        QVERIFY(page.findChild<QLabel*>("qrAddressLabel")->text().contains("同步密钥：村委会密钥"));
        QVERIFY(page.findChild<QLabel*>("connectionPanel")->text().contains(QStringLiteral("🔌 端口：%1").arg(port)));
        // Stopping restores both the status text and the QR placeholder.
        button(&page, "停止服务")->click();
        QCOMPARE(page.findChild<QLabel*>("serverStatus")->text(), QStringLiteral("服务已停止"));
        QCOMPARE(qr->text(), QStringLiteral("请先启动\n同步服务器"));
    }

    // A session with the sub_user role gets the sub-account card: the master IP comes from the
    // stored master_ip setting and the port field shows 8888.
    void sub_account_card() {
        TestDataDir env;
        PrivateProgramDir program;
        init_db();
        set_sys_config("master_ip", "192.168.1.5");
        ScriptedPrompts script;
        TestContext context;
        context.user = Session{"clerk", "sub_user", 2, {}};
        SyncPage page(nullptr, &context);
        QCOMPARE(page.findChild<QLineEdit*>("masterIpEdit")->text(), QStringLiteral("192.168.1.5"));
        QCOMPARE(page.findChild<QLineEdit*>("masterPortEdit")->text(), QStringLiteral("8888"));
        QCOMPARE(page.findChild<QLabel*>("masterStatus")->text(), QStringLiteral("未连接"));
        // Syncing before any connection, and connecting with an empty IP, are each refused with
        // their own prompt.
        button(&page, "立即同步")->click();
        QCOMPARE(script.last().text, QStringLiteral("请先连接主账号"));
        page.findChild<QLineEdit*>("masterIpEdit")->setText("");
        button(&page, "连接主账号")->click();
        QCOMPARE(script.last().text, QStringLiteral("请输入主账号IP"));
    }
};

QTEST_MAIN(TstSyncPage)
#include "tst_sync_page.moc"
