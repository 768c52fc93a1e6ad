#pragma once
// The fixed catalogue of statistic cards of the home page.

#include <QList>
#include <QString>

struct DashboardCard {
    QString group;
    QString id;  // the key stored in the dashboard configuration
    QString label;
    QString icon;
    QString table;  // the table whose rows the card counts
    QString color;
    QString target_module;
};

extern const QList<DashboardCard> DASHBOARD_CARDS;
