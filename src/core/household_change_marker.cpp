/*
 * Maintains a one-row marker table and six SQLite triggers that flag changes to resident or
 * household rows in the columns the household derivation reads. Installing creates the table,
 * forces stale to 1 and recreates every trigger whose stored SQL differs from the expected text.
 * Reading, recording and pausing first check that the table and all expected triggers are intact,
 * and otherwise do nothing. Recording a derivation sets stale to 0 and stores house_numbers. Any
 * watched insert, delete or column update then sets stale back to 1. Insert triggers can be
 * dropped around bulk inserts and recreated afterwards.
 */
#include "core/household_change_marker.h"

#include <QHash>

const QString HOUSEHOLD_MARKER_TABLE = QStringLiteral("_household_derivation");

namespace {
// CHECK (id = 1) limits the table to a single row.
const QString MARKER_COLUMNS = QStringLiteral(
    "id INTEGER PRIMARY KEY CHECK (id = 1), stale INTEGER NOT NULL, house_numbers INTEGER");

// The columns the derivation reads (the id gives the order of members and households).
const QString RESIDENT_COLUMNS[] = {QStringLiteral("id"), QStringLiteral("house_no"),
                                    QStringLiteral("relation"), QStringLiteral("name"),
                                    QStringLiteral("phone")};
const QString HOUSEHOLD_COLUMNS[] = {QStringLiteral("id"), QStringLiteral("house_no"),
                                     QStringLiteral("family_count"), QStringLiteral("head_name"),
                                     QStringLiteral("phone")};

struct Trigger {
    QString name;
    QString sql;
};

// The trigger fires only for an UPDATE OF the listed columns and only when one of them really
// changed. IS NOT treats NULL to NULL as unchanged and NULL to a value as changed.
template <size_t N>
Trigger update_trigger(const QString& table, const QString (&columns)[N]) {
    QStringList names, changed;
    for (const QString& column : columns) {
        names << column;
        changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
    }
    const QString name = QStringLiteral("_household_stale_on_%1_update").arg(table);
    // WHERE stale = 0 makes later changes skip the write once the marker is already stale.
    return {name, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN "
                                 "UPDATE %5 SET stale = 1 WHERE stale = 0; END")
                      .arg(name, names.join(QStringLiteral(", ")), table,
                           changed.join(QStringLiteral(" OR ")), HOUSEHOLD_MARKER_TABLE)};
}

Trigger row_trigger(const QString& table, const QString& event) {
    // For example, resident and INSERT give _household_stale_on_resident_insert. The lower-cased
    // event matches the name insert_trigger builds.
    const QString name = QStringLiteral("_household_stale_on_%1_%2").arg(table, event.toLower());
    return {name, QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN "
                                 "UPDATE %4 SET stale = 1 WHERE stale = 0; END")
                      .arg(name, event, table, HOUSEHOLD_MARKER_TABLE)};
}

const QList<Trigger>& triggers() {
    // Built once. Because the exact SQL text is compared with sqlite_master, any edit here makes
    // marker_intact false for databases installed with the old text until install runs again.
    static const QList<Trigger> all = {
        row_trigger(QStringLiteral("resident"), QStringLiteral("INSERT")),
        row_trigger(QStringLiteral("resident"), QStringLiteral("DELETE")),
        update_trigger(QStringLiteral("resident"), RESIDENT_COLUMNS),
        row_trigger(QStringLiteral("household"), QStringLiteral("INSERT")),
        row_trigger(QStringLiteral("household"), QStringLiteral("DELETE")),
        update_trigger(QStringLiteral("household"), HOUSEHOLD_COLUMNS),
    };
    return all;
}

// The stored text of every trigger of this program's naming, by name.
QHash<QString, QString> stored_triggers(SqliteConnection& conn) {
    QHash<QString, QString> stored;
    for (const DbRow& row :
         conn.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND "
                                   "name LIKE '\\_household\\_stale\\_on\\_%' ESCAPE '\\'")))
        stored.insert(row.text(0), row.text(1));
    return stored;
}

bool marker_intact(SqliteConnection& conn) {
    const QHash<QString, QString> stored = stored_triggers(conn);
    // A missing trigger fails this comparison just as an altered one does. Extra stored triggers
    // with the same prefix are not checked.
    for (const Trigger& trigger : triggers())
        if (stored.value(trigger.name) != trigger.sql) return false;
    return true;
}
}  // namespace

void install_household_change_marker(SqliteConnection& conn) {
    // Does nothing when the table, every expected trigger and the row already exist, which leaves
    // stale and house_numbers as they were.
    if (table_exists(conn, HOUSEHOLD_MARKER_TABLE) && marker_intact(conn) &&
        conn.query_one(QStringLiteral("SELECT 1 FROM %1 WHERE id = 1").arg(HOUSEHOLD_MARKER_TABLE)))
        return;
    conn.exec_script(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                         .arg(HOUSEHOLD_MARKER_TABLE, MARKER_COLUMNS));
    // INSERT OR REPLACE resets the row to stale with house_numbers NULL, so a count recorded
    // before reinstalling is not trusted.
    conn.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (id, stale) VALUES (1, 1)")
                  .arg(HOUSEHOLD_MARKER_TABLE));
    const QHash<QString, QString> stored = stored_triggers(conn);
    for (const Trigger& trigger : triggers()) {
        // Only triggers whose text differs are dropped and recreated; matching ones stay in place.
        if (stored.value(trigger.name) == trigger.sql) continue;
        conn.exec_script(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger.name);
        conn.exec_script(trigger.sql);
    }
}

std::optional<int> households_unchanged_since_derivation(SqliteConnection& conn) {
    if (!table_exists(conn, HOUSEHOLD_MARKER_TABLE) || !marker_intact(conn)) return std::nullopt;
    const auto row =
        conn.query_one(QStringLiteral("SELECT stale, house_numbers FROM %1 WHERE id = 1")
                           .arg(HOUSEHOLD_MARKER_TABLE));
    // Reports nothing when the row is missing, when stale is nonzero or when no count was
    // recorded. For example, stale 0 with house_numbers 42 returns 42.
    if (!row || (*row)[0].toLongLong() != 0 || (*row)[1].isNull()) return std::nullopt;
    return (*row)[1].toInt();
}

void mark_households_derived(SqliteConnection& conn, int house_numbers) {
    // When the marker is not intact, nothing is recorded, so the reader keeps returning nullopt
    // until install repairs the marker.
    if (!table_exists(conn, HOUSEHOLD_MARKER_TABLE) || !marker_intact(conn)) return;
    conn.exec(QStringLiteral("UPDATE %1 SET stale = 0, house_numbers = ? WHERE id = 1")
                  .arg(HOUSEHOLD_MARKER_TABLE),
              {house_numbers});
}

namespace {
// The marker's insert trigger on `table`, when the marker watches that table.
const Trigger* insert_trigger(const QString& table) {
    const QString name = QStringLiteral("_household_stale_on_%1_insert").arg(table);
    for (const Trigger& trigger : triggers())
        if (trigger.name == name) return &trigger;
    return nullptr;
}
}  // namespace

bool pause_household_insert_marker(SqliteConnection& conn, const QString& table) {
    const Trigger* trigger = insert_trigger(table);
    // Only resident and household have insert triggers. Any other table returns false without
    // touching the database.
    if (!trigger || !table_exists(conn, HOUSEHOLD_MARKER_TABLE) || !marker_intact(conn))
        return false;
    // Marks the marker stale before dropping the trigger, so rows inserted while the trigger is
    // absent cannot pass for an unchanged state.
    conn.exec(QStringLiteral("UPDATE %1 SET stale = 1 WHERE id = 1").arg(HOUSEHOLD_MARKER_TABLE));
    conn.exec_script(QStringLiteral("DROP TRIGGER ") + trigger->name);
    return true;
}

void resume_household_insert_marker(SqliteConnection& conn, const QString& table) {
    // Recreates the trigger from the expected SQL and leaves stale untouched. Nothing runs for a
    // table without an insert trigger.
    if (const Trigger* trigger = insert_trigger(table)) conn.exec_script(trigger->sql);
}

// True only for a name from the expected set whose SQL matches exactly. An unknown name or altered
// text gives false.
bool is_household_change_trigger(const QString& name, const QString& sql) {
    for (const Trigger& trigger : triggers())
        if (trigger.name == name) return trigger.sql == sql;
    return false;
}
