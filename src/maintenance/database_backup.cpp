/*
 * Makes the administrator's copy of the live database and puts a chosen backup back in its place.
 * Both paths refuse a file that is the live database itself, and every failure is printed to the
 * console and returned as an error message. A restore checks the source first, then snapshots the
 * live file into the data folder, and only then replaces the content. So a failed check or a
 * failed snapshot leaves the live data as it was. Success writes a log row and returns an info
 * message.
 */
#include "maintenance/database_backup.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/database_file.h"
#include "core/logs.h"
#include "core/migration.h"
#include "core/paths.h"
#include "maintenance/app_backup_import.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Every failure in this file goes through here, so each refusal is both printed with the "[数据备份]"
// prefix and handed back to the page as an error message.
UiMessage failure(const QString& text) {
    console_print(QStringLiteral("[数据备份] ") + text);
    return {QStringLiteral("error"), QStringLiteral("失败"), text};
}
}  // namespace

QString database_backup_default_name(const QDateTime& now) {
    return QStringLiteral("village_backup_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".db");
}

DatabaseCopyResult backup_database(const QString& target) {
    DatabaseCopyResult result;
    const QString absolute = QFileInfo(target).absoluteFilePath();
    // Canonical paths resolve relative parts and links, so "./village.db" or a link to the live
    // file is still caught. Copying the database onto itself would destroy the only copy.
    if (QFileInfo(absolute).canonicalFilePath() == QFileInfo(DB_NAME()).canonicalFilePath()) {
        result.message = failure(QStringLiteral("不能备份到当前数据库文件本身"));
        return result;
    }
    QString error;
    // The copy is made by snapshot_database, never by copying the file's bytes, so the backup is a
    // consistent copy of the open database.
    if (!snapshot_database(DB_NAME(), absolute, &error)) {
        result.message = failure(error);
        return result;
    }
    add_log(CURRENT_USER.get(), QStringLiteral("数据备份"), QStringLiteral("备份到：") + absolute);
    result.ok = true;
    result.message = {QStringLiteral("info"), QStringLiteral("成功"),
                      QStringLiteral("数据库已备份！")};
    return result;
}

DatabaseCopyResult restore_database(const QString& source) {
    DatabaseCopyResult result;
    const QString live = DB_NAME();
    const QString absolute = QFileInfo(source).absoluteFilePath();
    if (QFileInfo(absolute).canonicalFilePath() == QFileInfo(live).canonicalFilePath()) {
        result.message = failure(QStringLiteral("所选文件就是当前数据库，无需恢复"));
        return result;
    }
    // The check runs before anything is written: a file that is not this program's database
    // returns here with the live file and the data folder untouched.
    const QString problem = check_program_database(absolute, live);
    if (!problem.isEmpty()) {
        result.message = failure(problem);
        return result;
    }
    const QString safety = unused_backup_path(
        QDir(DB_DIR()).filePath(QStringLiteral("village.db.before_restore_") +
                                now_local().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    QString error;
    // With no live file there is nothing to save, so the snapshot is skipped. A snapshot that
    // fails cancels the restore, because replacing content with no copy of the old data would lose
    // it.
    if (QFileInfo(live).isFile() && !snapshot_database(live, safety, &error)) {
        result.message = failure(QStringLiteral("恢复前备份当前数据库失败：") + error +
                                 QStringLiteral("\n\n恢复已取消，当前数据未改动。"));
        return result;
    }
    if (!replace_database_content(absolute, live, &error)) {
        result.message =
            failure(QStringLiteral("恢复失败：") + error + QStringLiteral("\n\n当前数据未改动。"));
        return result;
    }
    // Only a snapshot that exists on disk is reported, so the message names a before-restore copy
    // only when one was made.
    if (QFileInfo(safety).isFile()) result.safety_copy = safety;
    // Going back to a backup settles an import that a crash cut short.
    clear_interrupted_import();
    // The log row comes after the replacement, so it is part of the restored content and not of
    // the data that was just replaced.
    add_log(CURRENT_USER.get(), QStringLiteral("数据恢复"),
            QStringLiteral("从备份恢复：") + absolute);
    result.ok = true;
    QString text = QStringLiteral("数据库已恢复，请重启软件！");
    if (!result.safety_copy.isEmpty())
        text += QStringLiteral("\n\n恢复前的数据已备份到：") + result.safety_copy;
    result.message = {QStringLiteral("info"), QStringLiteral("成功"), text};
    return result;
}
