#pragma once
// Records created on a sub-account PC that the master has not accepted yet. They are listed in
// the local table sync_unsent (table, local id): the pulls keep them although the master lacks
// them, move them aside when a master row takes their id, and every cycle in which the master
// answers submits them again as new records. A record leaves the list once the master accepted
// it (or it turned up among the master's rows), or when it is deleted here.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class SqliteConnection;

// Marks TABLE's record ID as waiting (creates the list on first use).
void mark_unsent(SqliteConnection& conn, const QString& table, qint64 id);
void clear_unsent(SqliteConnection& conn, const QString& table, qint64 id);
bool is_unsent(SqliteConnection& conn, const QString& table, qint64 id);
// The waiting ids of TABLE; empty when there is no list yet (nothing is written).
QSet<qint64> unsent_ids(SqliteConnection& conn, const QString& table);
// Every waiting record, oldest mark first.
QList<QPair<QString, qint64>> all_unsent(SqliteConnection& conn);
// Gives the waiting record FROM of TABLE the id TO, with its custom-column values and its mark.
void move_unsent(SqliteConnection& conn, const QString& table, qint64 from, qint64 to);
