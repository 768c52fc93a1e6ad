/*
 * Reads the enabled custom modules on a connection of its own, one row at a time, into name, icon
 * and description. An exception from opening or querying is printed with the context prefix and
 * yields an empty list.
 */
#include "core/custom_modules.h"

#include "core/console.h"
#include "core/database.h"

QList<CustomModule> enabled_custom_modules(const QString& context) {
    QList<CustomModule> out;
    try {
        auto conn = open_db();
        for (const DbRow& row : conn->query(QStringLiteral(
                 "SELECT name, icon, description FROM custom_modules WHERE enabled=1 "
                 "ORDER BY sort_order, id")))
            out << CustomModule{row.text(0), row.text(1), row.text(2)};
    } catch (const std::exception& e) {
        console_print(context + QString::fromUtf8(e.what()));
    }
    return out;
}
