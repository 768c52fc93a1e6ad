/*
 * Converts a .doc to .docx by running LibreOffice headless as a child process, waiting up to
 * timeout_ms. available turns true as soon as soffice or libreoffice is found, so a missing source
 * file, a time-out or a failed conversion still reports a converter as present. The private
 * profile directory under out_dir is removed both after a time-out and after a normal end.
 */
#include "platform/doc_conversion.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

DocConversion convert_doc_to_docx(const QString& doc_path, const QString& out_dir, int timeout_ms) {
    DocConversion result;
    QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty()) program = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (program.isEmpty()) {
        result.message = QStringLiteral("未安装可转换.doc文件的程序（LibreOffice）");
        return result;
    }
    result.available = true;
    const QFileInfo source(doc_path);
    if (!source.isFile()) {
        result.message = QStringLiteral("文件不存在：") + doc_path;
        return result;
    }
    QDir().mkpath(out_dir);
    QProcess process;
#ifdef Q_OS_UNIX
    // LibreOffice's launcher starts the real office as its child: a group of their own lets a
    // time-out end both, not only the launcher.
    process.setChildProcessModifier([] { ::setsid(); });
#endif
    // A private profile keeps a running LibreOffice of the user from taking the job over.
    const QString profile = QDir(out_dir).absoluteFilePath(QStringLiteral(".lo_profile"));
    process.start(program, {QStringLiteral("-env:UserInstallation=file://") + profile,
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("docx"), QStringLiteral("--outdir"), out_dir,
                            source.absoluteFilePath()});
    if (!process.waitForFinished(timeout_ms)) {
#ifdef Q_OS_UNIX
        // A negative pid sends SIGKILL to the whole process group created by setsid, which also
        // reaches the office process that the launcher started; process.kill() below only reaches
        // the launcher.
        if (process.processId() > 0) ::kill(-pid_t(process.processId()), SIGKILL);
#endif
        process.kill();
        process.waitForFinished(2000);
        QDir(profile).removeRecursively();
        result.message = QStringLiteral("转换超时");
        return result;
    }
    // The output is named after the source's complete base name; e.g. report.v2.doc gives
    // report.v2.docx in out_dir.
    const QString target =
        QDir(out_dir).absoluteFilePath(source.completeBaseName() + QStringLiteral(".docx"));
    QDir(profile).removeRecursively();
    // A zero exit code alone is not accepted as success: the expected .docx must also exist.
    if (process.exitCode() != 0 || !QFileInfo(target).isFile()) {
        result.message = QStringLiteral("转换失败：") +
                         QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return result;
    }
    result.ok = true;
    result.docx_path = target;
    return result;
}
