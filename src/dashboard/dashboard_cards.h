#pragma once
// The fixed catalogue of statistic cards of the home page, and the fixed lists and colours the
// home page and its settings page share.

#include <QList>
#include <QString>
#include <QStringList>

struct DashboardCard {
    QString group;
    QString id;  // the key stored in the dashboard configuration
    QString label;
    QString table;  // the table whose rows the card counts
    QString color;
    QString target_module;  // its icon is the module's (get_module_icon)

    QString icon() const;
};

extern const QList<DashboardCard> DASHBOARD_CARDS;

// The home page shows at most this many cards; the settings page lets the user select as many.
inline constexpr int MAX_DASHBOARD_CARDS = 8;

// The card of an id; null for an id outside the catalogue.
const DashboardCard* find_dashboard_card(const QString& id);
// Every card id in catalogue order (also every chart metric).
QStringList dashboard_card_ids();
// The catalogue's groups in catalogue order.
QStringList dashboard_card_groups();

// Module names of the shortcuts on a new database, in order.
const QStringList& DEFAULT_SHORTCUTS();
// Tile backgrounds of the settings page, used in turn.
const QStringList& ICON_OPTION_COLORS();
// Chart colours, by a metric's position in its stored list (modulo their number).
const QStringList& SOFT_COLORS();
// Shortcut tile backgrounds, by a module's position in the stored shortcut list (modulo 8).
const QStringList& SHORTCUT_COLORS();
