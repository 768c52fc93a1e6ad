/*
 * Runs Python source with /usr/bin/python3 for the office tests. run_python_script reads a file
 * from OFFICE_SCRIPTS_DIR and hands its text to run_python, which runs it with -c, writes optional
 * input to stdin and collects stdout. The returned PythonRun has ok set only when the process
 * starts within 10 s, ends within 60 s and exits with code 0; otherwise error carries the reason,
 * with stderr attached on a non-zero exit.
 */
#include "python_fixture.h"

#include <QFile>
#include <QProcess>

PythonRun run_python_script(const char* name, const QStringList& args, const QByteArray& input) {
    QFile file(QStringLiteral(OFFICE_SCRIPTS_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        PythonRun run;
        run.error = QStringLiteral("找不到脚本 ") + file.fileName();
        return run;
    }
    return run_python(QString::fromUtf8(file.readAll()), args, input);
}

PythonRun run_python(const QString& script, const QStringList& args, const QByteArray& input) {
    PythonRun run;
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), script} + args);
    if (!process.waitForStarted(10000)) {
        run.error = QStringLiteral("/usr/bin/python3 不能运行（请执行 scripts/install-deps）");
        return run;
    }
    if (!input.isEmpty()) process.write(input);
    // Closing stdin gives scripts that loop over sys.stdin an end of input even when nothing was
    // written; without it they would wait until the 60 s timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        run.error = QStringLiteral("python3 超时");
        return run;
    }
    run.out = process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitCode() != 0) {
        run.error =
            err.contains(QStringLiteral("ModuleNotFoundError"))
                ? QStringLiteral(
                      "缺少 Python 模块（python3-openpyxl / python3-docx / "
                      "python3-xlsxwriter / python3-xlwt，由 scripts/install-deps 安装）：") +
                      err
                : QStringLiteral("python3 失败：") + err;
        return run;
    }
    run.ok = true;
    return run;
}
