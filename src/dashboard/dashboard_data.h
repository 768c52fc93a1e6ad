#pragma once
// What the home page shows, computed from the configuration, the enabled modules, the
// account and the row counts: the statistic cards, the two charts' metrics, the shortcuts and
// the duty roster. One connection serves a whole refresh and each table is counted once.

#include "dashboard/dashboard_cards.h"
#include "dashboard/dashboard_config.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class SqliteConnection;
struct Session;

// Who looks at the home page: the enabled modules and, for a sub-account, its own modules.
struct DashboardViewer {
    QStringList enabled_modules;
    bool is_admin = true;
    QStringList account_modules;

    bool may_open(const QString& module) const;
};
// The viewer of a session, with the enabled modules as stored now.
DashboardViewer dashboard_viewer(const Session& session);

// Row counts of tables, each counted at most once; 0 for a table that cannot be counted (a
// missing table, a locked or missing database).
class TableCounter {
public:
    explicit TableCounter(SqliteConnection* conn) : m_conn(conn) {}
    qint64 count(const QString& table);

private:
    SqliteConnection* m_conn;
    QHash<QString, qint64> m_counts;
};

struct StatCard {
    DashboardCard card;
    qint64 count = 0;
};
// The configured cards the viewer may see, in stored order, at most MAX_DASHBOARD_CARDS; ids
// outside the catalogue are skipped.
QList<StatCard> visible_stat_cards(const DashboardConfig& config, const DashboardViewer& viewer,
                                   TableCounter& counter);

struct ChartMetric {
    QString id;
    QString label;
    qint64 count = 0;
    QString color;  // SOFT_COLORS by the id's position in the selected list
};
// The metrics of a chart: the selected ids in order that are in the catalogue (an empty
// selection means every card). Charts ignore enabled modules and the account.
QList<ChartMetric> chart_metrics(const QStringList& selected, TableCounter& counter);
// True when the pie chart has nothing to divide (no metric, or every count 0).
bool pie_is_empty(const QList<ChartMetric>& metrics);

struct ShortcutTile {
    QString module;
    QString icon;
    QString color;  // SHORTCUT_COLORS by the name's position in the stored list
};
QList<ShortcutTile> visible_shortcuts(const DashboardConfig& config, const DashboardViewer& viewer);

struct DutyRoster {
    QStringList lines;  // newest first, at most 10
    QString error;      // the failure text when the roster could not be read
};
DutyRoster duty_roster(SqliteConnection& conn);
DutyRoster duty_roster();

// Everything of one refresh of the home page.
struct DashboardData {
    DashboardConfig config;  // as read for this refresh
    QList<StatCard> cards;
    qint64 total = 0;  // the sum of the shown cards' counts
    QList<ChartMetric> bar;
    QList<ChartMetric> pie;
    QList<ShortcutTile> shortcuts;
    DutyRoster duty;
};
DashboardData load_dashboard(const DashboardViewer& viewer);
