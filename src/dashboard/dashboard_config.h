#pragma once
// The stored configuration of the home page (sys_config): which cards, shortcuts and chart
// metrics it shows, with the defaults of a new database, and the village map's title.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class SqliteConnection;

struct DashboardConfig {
    QStringList cards;      // card ids in display order (ids outside the catalogue possible)
    QStringList shortcuts;  // module names in display order
    QList<QPair<QString, int>> group_per_row;  // catalogue group -> cards per row
    int shortcuts_per_row = 4;
    QStringList bar_opts;  // card ids of the bar chart
    QStringList pie_opts;  // card ids of the pie chart
};

// Every default: all cards, DEFAULT_SHORTCUTS, 4 per row for every group, all metrics.
DashboardConfig default_dashboard_config();

// The stored configuration over the defaults: each of the six keys stored non-empty replaces
// its default. A value that does not read (not JSON, not a list, a count that is no number)
// gives the defaults for all six; nothing is written back.
DashboardConfig get_dashboard_config(SqliteConnection& conn);
DashboardConfig get_dashboard_config();

// The values to store; an absent one keeps its stored value.
struct DashboardConfigUpdate {
    std::optional<QStringList> cards;
    std::optional<QStringList> shortcuts;
    std::optional<QList<QPair<QString, int>>> group_per_row;
    std::optional<int> shortcuts_per_row;
    std::optional<QStringList> bar_opts;
    std::optional<QStringList> pie_opts;
};
// Writes every given value in one transaction; false (nothing written) on any failure.
bool save_dashboard_config(const DashboardConfigUpdate& update);

// The title over the village map; "村居布局" when none is stored.
QString village_map_title();
// Stores a trimmed title, or removes the key for a blank one.
bool set_village_map_title(const QString& title);
inline const QString DEFAULT_VILLAGE_MAP_TITLE = QStringLiteral("村居布局");
