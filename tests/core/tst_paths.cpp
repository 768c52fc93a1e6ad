// Where the program writes what belongs in its program folder, with a writable and a read-only
// private program folder.
#include "core/logo.h"
#include "core/logs.h"
#include "core/paths.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
bool write_file(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TstPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A portable copy or the build tree: everything stays in the program folder.
    void writable_program_folder_is_used() {
        TestDataDir env;
        PrivateProgramDir program;
        QCOMPARE(get_writable_app_dir(), program.path());
        debug_log(QStringLiteral("便携版日志"));
        QVERIFY(QString::fromUtf8(read_file(program.path() + "/debug.log")).contains("便携版日志"));
        QVERIFY(!QFileInfo::exists(env.data_dir() + "/debug.log"));
        QVERIFY(write_file(program.path() + "/icons/app_icon.png", "logo"));
        QCOMPARE(logo_path_for(QStringLiteral("icons/app_icon.png")),
                 program.path() + "/icons/app_icon.png");
    }

    // An installed copy: files go to the data folder; old references still find the files
    // shipped or left in the program folder, and prefer a copy written since.
    void read_only_program_folder_sends_writes_to_the_data_folder() {
        TestDataDir env;
        PrivateProgramDir program;
        QVERIFY(write_file(program.path() + "/icons/app_icon.png", "shipped"));
        QVERIFY(write_file(program.path() + "/custom_form_files/old.jpg", "old upload"));
        const ReadOnlyProgramDir read_only(program.path(), env);
        QVERIFY2(!QFile(program.path() + "/probe").open(QIODevice::WriteOnly),
                 "the program folder should be read-only here");

        QCOMPARE(get_writable_app_dir(), env.data_dir());
        debug_log(QStringLiteral("安装版日志"));
        QVERIFY(QString::fromUtf8(read_file(env.data_dir() + "/debug.log")).contains("安装版日志"));
        QVERIFY(!QFileInfo::exists(program.path() + "/debug.log"));

        QCOMPARE(resolve_app_file("custom_form_files/old.jpg"),
                 program.path() + "/custom_form_files/old.jpg");
        QCOMPARE(resolve_app_file("custom_form_files/new.jpg"),
                 program.path() + "/custom_form_files/new.jpg");
        QCOMPARE(logo_path_for(QStringLiteral("icons/app_icon.png")),
                 program.path() + "/icons/app_icon.png");
        QVERIFY(write_file(env.data_dir() + "/icons/app_icon.png", "chosen since"));
        QCOMPARE(logo_path_for(QStringLiteral("icons/app_icon.png")),
                 env.data_dir() + "/icons/app_icon.png");
        QCOMPARE(resolve_app_file(env.root() + "/x/../abs.png"), env.root() + "/abs.png");
    }
};

QTEST_GUILESS_MAIN(TstPaths)
#include "tst_paths.moc"
