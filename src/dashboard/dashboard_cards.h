#pragma once
// The fixed catalogue of statistic cards of the home page.

#include <QList>
#include <QString>

struct DashboardCard {
    QString group;
    QString id;  // the key stored in the dashboard configuration
    QString label;
    QString table;  // the table whose rows the card counts
    QString color;
    QString target_module;  // its icon is the module's (get_module_icon)
};

extern const QList<DashboardCard> DASHBOARD_CARDS;
