/*
 * Keeps the built-in release table and the version bookkeeping of the database. version_history
 * and the date table are function-local statics, built on first use. release_text and
 * version_release_date look versions up in them by exact text, and compare_versions orders
 * versions through numeric_parts. record_version_change, run through SystemUpdate::check_update,
 * compares in one transaction the version stored in sys_config with the running one. It writes a
 * sys_update_log row and stores the version when the two differ or when the log is still empty.
 */
#include "utilities/version_history.h"

#include "core/clock.h"
#include "core/config_store.h"
#include "core/console.h"
#include "core/database.h"
#include "core/sqlite_db.h"
#include "core/version.h"

#include <algorithm>

namespace {
// Keeps only the dot-separated parts made wholly of ASCII digits. "4.0.25" gives [4, 0, 25],
// "4.0.25-beta" gives [4, 0], and the empty part in "4..1" is dropped, giving [4, 1].
QList<qint64> numeric_parts(const QString& version) {
    QList<qint64> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        bool digits = !part.isEmpty();
        for (const QChar c : part)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digits) parts << part.toLongLong();
    }
    return parts;
}

QString release_text(const QString& version) {
    for (const VersionEntry& entry : version_history())
        if (entry.version == version) return entry.description;
    return QString();
}
}  // namespace

const QList<VersionEntry>& version_history() {
    using I = VersionItem;
    static const QList<VersionEntry> history = {
        {QStringLiteral("4.0.25"),
         QStringLiteral("托盘与静默运行、办公文件夹检索、版本记录与检查更新"),
         {I{QStringLiteral("新增"), QStringLiteral("关闭窗口可最小化到托盘，在后台继续运行")},
          I{QStringLiteral("新增"), QStringLiteral("办公文件夹：检索时界面不再卡顿，可随时取消")},
          I{QStringLiteral("优化"), QStringLiteral("数据审核铃铛每30秒刷新待审核数量")},
          I{QStringLiteral("修复"), QStringLiteral("退出登录后托盘出现两个图标的问题")}}},
        {QStringLiteral("4.0.20"),
         QStringLiteral("局域网同步与数据审核"),
         {I{QStringLiteral("新增"), QStringLiteral("局域网同步服务器，子账号数据实时汇总")},
          I{QStringLiteral("新增"), QStringLiteral("数据审核页面，可批量通过或驳回")},
          I{QStringLiteral("优化"), QStringLiteral("大表格翻页与搜索速度")}}},
        {QStringLiteral("4.0.3"),
         QStringLiteral("数据备份与全部导出"),
         {I{QStringLiteral("新增"), QStringLiteral("一键全部导出为Excel工作簿")},
          I{QStringLiteral("修复"), QStringLiteral("恢复备份后部分页面未刷新")}}},
        {QStringLiteral("3.9.0"),
         QStringLiteral("居民档案与户籍派生"),
         {I{QStringLiteral("新增"), QStringLiteral("按门牌号自动生成居户档案")},
          I{QStringLiteral("优化"), QStringLiteral("身份证号校验与出生日期推算")}}},
    };
    return history;
}

QString version_release_date(const QString& version) {
    static const QList<QPair<QString, QString>> dates = {
        {QStringLiteral("4.0.25"), QStringLiteral("2026-11-20")},
        {QStringLiteral("4.0.20"), QStringLiteral("2026-10-08")},
        {QStringLiteral("4.0.3"), QStringLiteral("2026-08-15")},
        {QStringLiteral("3.9.0"), QStringLiteral("2026-05-10")},
    };
    for (const auto& [known, date] : dates)
        if (known == version) return date;
    return QString();
}

int compare_versions(const QString& a, const QString& b) {
    const QList<qint64> left = numeric_parts(a);
    const QList<qint64> right = numeric_parts(b);
    // Runs to the length of the longer list and pads the shorter one with zeros. "4.0" against
    // "4.0.0" returns 0, and "4.0.25" against "4.0.3" stops at 25 > 3 and returns 1.
    for (int i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = i < left.size() ? left.at(i) : 0;
        const qint64 y = i < right.size() ? right.at(i) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QList<VersionEntry> version_history_newest_first() {
    QList<VersionEntry> sorted = version_history();
    // stable_sort with a descending comparator keeps table order among versions that compare
    // equal, such as "4.0" and "4.0.0".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const VersionEntry& a, const VersionEntry& b) {
                         return compare_versions(a.version, b.version) > 0;
                     });
    return sorted;
}

bool record_version_change(SqliteConnection& conn, const QString& current, const QString& now) {
    try {
        DbTransaction transaction(conn);
        const QVariant stored =
            conn.scalar(QStringLiteral("SELECT value FROM sys_config WHERE key = 'version'"));
        // On a database with no stored version, the running version is taken as the stored one.
        // The change branch is then skipped, and only the initialisation row can be written.
        const QString last = stored.isNull() ? current : stored.toString();
        const QString insert = QStringLiteral(
            "INSERT INTO sys_update_log (old_version, new_version, update_time, update_desc) "
            "VALUES (?, ?, ?, ?)");
        const QString store_version =
            QStringLiteral("INSERT OR REPLACE INTO sys_config (key, value) VALUES ('version', ?)");
        if (last != current) {
            // The running version's description from the release table, else a generic "V<version>
            // 版本更新" line.
            QString description = release_text(current);
            if (description.isEmpty())
                description = QStringLiteral("V") + current + QStringLiteral(" 版本更新");
            conn.exec(insert, {last, current, now, description});
            conn.exec(store_version, {current});
        } else if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sys_update_log")).toInt() ==
                   0) {
            conn.exec(insert,
                      {current, current, now,
                       QStringLiteral("V") + current + QStringLiteral(" 禾邻通系统初始化")});
            // Stored from the first start on: otherwise the next version would find no stored
            // version, take itself for it and never record the change.
            conn.exec(store_version, {current});
        }
        // Commits even when neither branch wrote anything; the database then keeps its earlier
        // state.
        transaction.commit();
        // The cached "version" entry is dropped only after the commit, so it is never cleared for
        // a write that was not committed.
        invalidate_config_cache(QStringLiteral("version"));
        return true;
    } catch (const DbError& e) {
        console_print(QStringLiteral("[版本记录] ") + e.text());
        return false;
    }
}

bool SystemUpdate::check_update() {
    try {
        auto conn = open_db();
        // get_sync_stamp supplies the update_time written to the log. A DbError from opening the
        // database is caught below and also returns false.
        return record_version_change(*conn, SYS_VERSION, get_sync_stamp());
    } catch (const DbError& e) {
        console_print(QStringLiteral("[版本记录] ") + e.text());
        return false;
    }
}

QString version_display_date(SqliteConnection& conn, const QString& version) {
    const QString known = version_release_date(version);
    if (!known.isEmpty()) return known;
    // substr(update_time, 1, 10) keeps the first ten characters of the stamp. When a version was
    // logged more than once, the newest row by time, then by id, wins.
    try {
        const QString logged =
            conn.scalar(QStringLiteral("SELECT substr(update_time, 1, 10) FROM sys_update_log "
                                       "WHERE new_version = ? ORDER BY update_time DESC, id DESC "
                                       "LIMIT 1"),
                        {version})
                .toString();
        if (!logged.isEmpty()) return logged;
    } catch (const DbError& e) {
        console_print(QStringLiteral("[版本记录] ") + e.text());
    }
    return QStringLiteral("2026-08-01");
}
