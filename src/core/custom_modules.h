#pragma once
// The custom modules listed under 应用中心 (table custom_modules).

#include <QList>
#include <QString>

struct CustomModule {
    QString name;
    QString icon;  // an emoji or empty
    QString description;
};

// The enabled custom modules ordered by sort_order, then id. A read failure is printed with
// `context` as prefix and gives none.
QList<CustomModule> enabled_custom_modules(const QString& context);
