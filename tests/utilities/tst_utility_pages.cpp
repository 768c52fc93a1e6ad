// The pages "办公文件夹" and "关于软件" driven as a clerk would, offscreen: folder status,
// search in the background with the count line, warnings instead of actions without a folder,
// the update check without an update server and the version history.
#include "core/config_store.h"
#include "core/schema.h"
#include "core/version.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "ui/prompts.h"
#include "utilities/about_page.h"
#include "utilities/office_folder_page.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Each file gets one byte, and any missing parent folders are created first.
void write_file(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// qWaitFor keeps processing events while it polls, so results posted by background work reach the
// page. It returns false after 20 seconds, letting callers QVERIFY the wait.
bool wait_idle(OfficeFolderPage& page) {
    return QTest::qWaitFor([&] { return !page.busy(); }, 20000);
}

// Pressing Return in the edit drives the search through the same path a user would, rather than
// calling the page directly.
void search_for(OfficeFolderPage& page, const QString& keyword) {
    page.search_edit->setText(keyword);
    QTest::keyClick(page.search_edit, Qt::Key_Return);
}
}  // namespace

class TstUtilityPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void without_a_folder_every_action_warns() {
        // Each test gets its own data folder and schema. ScriptedPrompts stands in for dialogs;
        // what would have been shown is read back through messages(), last() and shown.
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        OfficeFolderPage page;
        QCOMPARE(page.path_label->text(), QString("当前路径：未设置"));
        QCOMPARE(page.status_label->text(),
                 QString("状态：未设置办公文件夹，请点击「选择文件夹」"));
        QCOMPARE(page.count_label->text(), QString("请输入关键词开始检索"));
        search_for(page, "report");
        button(&page, "打开文件夹")->click();
        button(&page, "创建文件夹")->click();
        button(&page, "打开文件")->click();
        button(&page, "打开所在文件夹")->click();
        // One warning per action, in click order: search, open folder, create folder, open file,
        // open containing folder. No background work may have started.
        QCOMPARE(scripted.messages(),
                 (QStringList{"warning|提示|请先设置并创建办公文件夹",
                              "warning|提示|请先选择文件夹路径", "warning|提示|请先选择文件夹路径",
                              "warning|提示|请先选择一个文件", "warning|提示|请先选择一个文件"}));
        QVERIFY(!page.busy());
    }

    void a_chosen_folder_is_counted_and_searched() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        QTemporaryDir office;
        write_file(office.path() + "/2024年度报告.docx");
        write_file(office.path() + "/sub/Report_final.PDF");
        write_file(office.path() + "/sub/notes.txt");
        OfficeFolderPage page;
        // The folder dialog opened by "选择文件夹" answers with this path.
        scripted.file_answers = {office.path()};
        button(&page, "选择文件夹")->click();
        // The choice must be stored in sys config under office_folder_path.
        QCOMPARE(get_sys_config("office_folder_path").value_or(""), office.path());
        QCOMPARE(scripted.last().text, "办公文件夹已设置为：\n" + office.path());
        // Choosing a folder starts a background count. The status line only carries the file count
        // once that count is done. All 3 files are counted, notes.txt included; only the prefix is
        // compared, so the size text is not checked exactly.
        QVERIFY(wait_idle(page));
        QVERIFY2(page.status_label->text().startsWith("状态：文件夹已存在 | 文件数：3 | 总大小："),
                 qPrintable(page.status_label->text()));

        scripted.clear();
        // The padded upper-case keyword finds only Report_final.PDF, since the docx name contains
        // no "report".
        search_for(page, "  REPORT ");
        QVERIFY(wait_idle(page));
        QCOMPARE(page.result_table->rowCount(), 1);
        QCOMPARE(page.result_table->item(0, 0)->text(), QString("Report_final.PDF"));
        // Column 1 holds the full path.
        QCOMPARE(page.result_table->item(0, 1)->text(), office.path() + "/sub/Report_final.PDF");
        QCOMPARE(page.count_label->text(), QString("检索完成，共找到 1 个匹配文件"));
        QVERIFY(scripted.shown.isEmpty());

        // A keyword that trims to nothing gives this warning alone.
        search_for(page, "   ");
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|请输入检索关键词"});
    }

    void five_hundred_results_carry_the_suffix() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        QTemporaryDir office;
        for (int i = 0; i < 500; ++i)
            write_file(office.path() + QStringLiteral("/d%1/hit%2.txt").arg(i % 9).arg(i));
        QVERIFY(set_sys_config("office_folder_path", office.path()));
        OfficeFolderPage page;
        // Waits so the count started by the page for its configured folder is finished before the
        // search.
        QVERIFY(wait_idle(page));
        search_for(page, "hit");
        QVERIFY(wait_idle(page));
        QCOMPARE(page.result_table->rowCount(), 500);
        QCOMPARE(page.count_label->text(),
                 QString("检索完成，共找到 500 个匹配文件（最多显示500条）"));
    }

    void a_missing_folder_is_created_on_request() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        QTemporaryDir base;
        // Two levels that do not exist yet, so creating the folder must also create the
        // intermediate folder.
        const QString path = base.path() + "/办公/2024";
        QVERIFY(set_sys_config("office_folder_path", path));
        OfficeFolderPage page;
        QCOMPARE(page.status_label->text(), QString("状态：文件夹不存在，请点击「创建文件夹」"));
        button(&page, "打开文件夹")->click();
        // The first create succeeds and the second reports that the folder already exists. Opening
        // before creation warned instead.
        button(&page, "创建文件夹")->click();
        QVERIFY(QFileInfo(path).isDir());
        button(&page, "创建文件夹")->click();
        QCOMPARE(scripted.messages(), (QStringList{"warning|提示|文件夹不存在，请先创建",
                                                   "info|成功|文件夹已创建：\n" + path,
                                                   "info|提示|文件夹已存在，无需重复创建"}));
        // After creation the status shows the empty folder's count: 0 files, 0 B.
        QVERIFY(wait_idle(page));
        QCOMPARE(page.status_label->text(),
                 QString("状态：文件夹已存在 | 文件数：0 | 总大小：0 B"));
    }

    void a_result_that_vanished_is_not_opened() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        QTemporaryDir office;
        write_file(office.path() + "/plan.txt");
        QVERIFY(set_sys_config("office_folder_path", office.path()));
        OfficeFolderPage page;
        search_for(page, "plan");
        QVERIFY(wait_idle(page));
        QCOMPARE(page.result_table->rowCount(), 1);
        page.result_table->selectRow(0);
        // The row still lists the file after it is deleted, so opening must check again that the
        // file exists.
        QVERIFY(QFile::remove(office.path() + "/plan.txt"));
        scripted.clear();
        button(&page, "打开文件")->click();
        QCOMPARE(scripted.messages(), QStringList{"warning|提示|文件不存在"});
    }

    void a_closed_page_leaves_its_search_behind_safely() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        QTemporaryDir office;
        for (int i = 0; i < 300; ++i)
            write_file(office.path() + QStringLiteral("/d%1/f%2.txt").arg(i % 30).arg(i));
        QVERIFY(set_sys_config("office_folder_path", office.path()));
        {
            // The page is destroyed at the end of this block while its 300-file search is probably
            // still running.
            OfficeFolderPage page;
            search_for(page, "f");
        }
        // Whatever the worker still posts finds no page; nothing is shown or crashes.
        QTest::qWait(300);
        QVERIFY(scripted.shown.isEmpty());
    }

    void update_check_without_a_server_warns_and_gives_the_button_back() {
        TestDataDir env;
        init_db();
        ScriptedPrompts scripted;
        AboutPage page;
        QCOMPARE(page.check_button->text(), QString("检查更新"));
        // While the check runs, the button is disabled and relabelled; the next two checks catch
        // that state.
        page.check_button->click();
        QVERIFY(!page.check_button->isEnabled());
        QCOMPARE(page.check_button->text(), QString("检查中..."));
        // The build sets no update address: the answer comes at once, never past the limit.
        QVERIFY(QTest::qWaitFor([&] { return page.check_button->isEnabled(); },
                                UPDATE_CHECK_TIMEOUT_MS + 2000));
        QCOMPARE(page.check_button->text(), QString("检查更新"));
        QCOMPARE(scripted.last().title, QString("检查更新"));
        QVERIFY(scripted.last().text.startsWith("无法连接更新服务器（超时）"));
    }

    void about_page_shows_the_facts_and_the_history_newest_first() {
        TestDataDir env;
        init_db();
        // The stored system name is expected to appear on the name label.
        QVERIFY(set_config("sys_name", "幸福村管理系统"));
        AboutPage page;
        QStringList texts;
        for (QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
        QVERIFY(texts.contains("软件名称：幸福村管理系统"));
        QVERIFY(texts.contains("软件版本：V" + SYS_VERSION));
        QVERIFY(texts.contains("开发单位：砾舟软件开发工作室"));
        QStringList versions;
        for (const QString& text : texts)
            if (QRegularExpression("^V\\d+(\\.\\d+)+$").match(text).hasMatch()) versions << text;
        QCOMPARE(versions.first(), "V" + SYS_VERSION);
        QVERIFY(versions.size() > 1);
        // Compared as text, "4.0.3" would sort above "4.0.20", so this order proves the history is
        // sorted by number.
        QVERIFY(versions.indexOf("V4.0.20") < versions.indexOf("V4.0.3"));
        for (const char* text : {"查看用户协议", "查看隐私政策", "复制下载地址", "下载APP"})
            QVERIFY2(button(&page, text), text);
    }
};

QTEST_MAIN(TstUtilityPages)
#include "tst_utility_pages.moc"
