#pragma once
// What the program knows about its own versions: the companion app's version, the developer,
// the release history shown on the about page, the comparison of version texts and the
// bookkeeping of version changes in sys_update_log.

#include <QList>
#include <QString>
#include <QStringList>

class SqliteConnection;

// The companion mobile app's version and the developer shown on the about page.
inline const QString APP_VERSION = QStringLiteral("3.11.0");
inline const QString DEVELOPER = QStringLiteral("砾舟软件开发工作室");

struct VersionItem {
    QString tag;  // "新增", "优化" or "修复"
    QString text;
};

struct VersionEntry {
    QString version;
    QString description;
    QList<VersionItem> items;
};

// The release history, in no particular order (the about page sorts it).
const QList<VersionEntry>& version_history();
// The release date of a version from the built-in table; empty when the table lacks it.
QString version_release_date(const QString& version);

// Compares two version texts part by part: the dot-separated parts that are all digits, as
// integers, a missing part counting as 0. Negative, zero or positive like a comparator.
int compare_versions(const QString& a, const QString& b);

// The history sorted for display: versions numerically descending.
QList<VersionEntry> version_history_newest_first();

// Records a version change of this database in sys_update_log and stores `version`: a row per
// change from the stored version to `current`, or the initialisation row on a database with
// an empty log. Nothing happens when the stored version is `current` and the log has rows.
// Returns false (after printing) on a database error.
bool record_version_change(SqliteConnection& conn, const QString& current, const QString& now);

// The version bookkeeping the main window runs after it opens.
class SystemUpdate {
public:
    // On a connection of its own, for SYS_VERSION at the current time.
    bool check_update();
};

// The date the about page shows for a version: the release table's, else the newest
// sys_update_log row's for that version, else "2026-08-01".
QString version_display_date(SqliteConnection& conn, const QString& version);
