/*
 * Mirrors the master's rows of one table into the local SQLite table inside one transaction. Every
 * local row is first read as compare texts keyed by id, and each master JSON object is cut down to
 * the local columns. Records still waiting in the unsent list are then settled: a waiting record
 * whose content this user's master rows already carry is cleared, and one whose id the master uses
 * moves above both sides' highest id. Each master row is next updated only in the columns whose
 * compare text differs, or inserted when its id is new. Last, local rows that are neither on the
 * master nor waiting are deleted.
 */
#include "sync/mirror_apply.h"

#include "core/json_text.h"
#include "core/sqlite_db.h"
#include "sync/sync_values.h"
#include "sync/unsent_records.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
using Values = QVector<std::optional<QString>>;  // compare texts by local column position

// Columns that each side fills by itself when it stores a record: a waiting record is known
// by the others.
bool master_owned(const QString& column) {
    // Compared by exact name. These columns stay out of the signature, so a waiting record and the
    // master's copy of it can match although each side filled them differently.
    return column == QLatin1String("id") || column == QLatin1String("owner") ||
           column == QLatin1String("sync_stamp") || column == QLatin1String("create_time") ||
           column == QLatin1String("update_time");
}

// Joins name=value pairs of the non-master-owned columns in local column order. A present value is
// prefixed with s and a NULL becomes n, so NULL never equals the text "n". Example: columns (id,
// name, note) holding (7, "Li", NULL) give name=sLi and note=n, with id left out.
QString signature(const QStringList& columns, const Values& values) {
    QStringList parts;
    for (int c = 0; c < columns.size(); ++c)
        if (!master_owned(columns.at(c)))
            parts << columns.at(c) + QLatin1Char('=') +
                         (values.at(c) ? QLatin1Char('s') + *values.at(c) : QStringLiteral("n"));
    // The separator is a control character, so it cannot be confused with the = and letters inside
    // the pairs.
    return parts.join(QChar(0x1f));
}
}  // namespace

MirrorCounts apply_master_rows(SqliteConnection& conn, const QString& table, const json& rows,
                               const MirrorRules& rules) {
    MirrorCounts counts;
    // An empty or non-array list returns all-zero counts before any transaction starts, so the
    // table is left as it was.
    if (!rows.is_array() || rows.empty()) return counts;
    const QStringList columns = table_columns(conn, table);
    if (columns.isEmpty()) return counts;
    // Every later step keys rows by id, so a table without an id column is left untouched.
    const int id_column = int(columns.indexOf(QStringLiteral("id")));
    if (id_column < 0) return counts;
    // Both positions are -1 when the table lacks the column, and each later use checks for >= 0
    // first.
    const int idcard_column = int(columns.indexOf(QStringLiteral("idcard")));
    const int owner_column = int(columns.indexOf(QStringLiteral("owner")));
    const QString quoted = quote_identifier(table);

    // The transaction is committed only at the end, after the delete pass.
    DbTransaction transaction(conn);
    // The local rows as compare texts, by id.
    QHash<qint64, Values> local;
    // Maps each non-empty ID-number text to the local id holding it. When two local rows share
    // one, the row read last wins.
    QHash<QString, qint64> idcard_owner;
    {
        // Values are taken by position c. This relies on SELECT * returning the columns in the
        // order that table_columns lists them.
        DbStatement read(conn, QStringLiteral("SELECT * FROM %1").arg(quoted));
        while (read.step()) {
            Values values(columns.size());
            for (int c = 0; c < columns.size(); ++c) values[c] = db_compare_text(read.value(c));
            const qint64 id = read.value(id_column).toLongLong();
            if (idcard_column >= 0 && values.at(idcard_column) && !values.at(idcard_column)->isEmpty())
                idcard_owner.insert(*values.at(idcard_column), id);
            local.insert(id, std::move(values));
        }
    }
    // A copy of the table's unsent ids. It is edited below as records are cleared or moved.
    QSet<qint64> waiting = unsent_ids(conn, table);

    // The master's rows, cut down to the local columns.
    struct MasterRow {
        qint64 id;
        // present and values run in parallel: entry k of values belongs to column present[k].
        // texts is indexed by column position and stays nullopt for columns the master left out.
        QVector<int> present;  // local column positions the master gave
        QVector<QVariant> values;
        Values texts;
    };
    QVector<MasterRow> incoming;
    incoming.reserve(int(rows.size()));
    QSet<qint64> master_ids;
    qint64 highest = 0;
    for (const json& row : rows) {
        if (!row.is_object()) {
            ++counts.skipped;
            continue;
        }
        const auto id_it = row.find("id");
        // A non-integer id, such as 5.0 or "5", counts as skipped just like a missing one.
        if (id_it == row.end() || !id_it->is_number_integer()) {
            ++counts.skipped;
            continue;
        }
        MasterRow cut;
        cut.id = id_it->get<qint64>();
        cut.texts = Values(columns.size());
        for (auto it = row.begin(); it != row.end(); ++it) {
            // JSON keys with no matching local column are dropped. id is kept only in cut.id, so
            // it is never written as an ordinary column.
            const int c = int(columns.indexOf(from_std(it.key())));
            if (c < 0 || c == id_column) continue;
            cut.present << c;
            cut.values << json_to_db_value(it.value());
            cut.texts[c] = db_compare_text(cut.values.last());
        }
        master_ids.insert(cut.id);
        // highest starts at 0, so ids at or below zero never raise it.
        highest = std::max(highest, cut.id);
        incoming.push_back(std::move(cut));
    }

    if (!waiting.isEmpty()) {
        // A waiting record that the master already holds (its answer was lost on the way back)
        // is no longer waiting: the master's copy replaces it below.
        QSet<QString> mine;
        for (const MasterRow& row : incoming) {
            // With an owner column, only rows owned by this user go into mine. Without one, every
            // master row takes part.
            if (owner_column >= 0 && row.texts.at(owner_column).value_or(QString()) != rules.user)
                continue;
            mine.insert(signature(columns, row.texts));
        }
        // Iterates over a copy because waiting is changed inside the loop. A waiting id that has
        // no local row left is cleared too, but it is not counted as arrived.
        for (const qint64 id : QSet<qint64>(waiting)) {
            const auto it = local.constFind(id);
            // The match is by content signature only. Any master row of this user with identical
            // content counts as the waiting record's copy.
            if (it == local.constEnd() || mine.contains(signature(columns, it.value()))) {
                clear_unsent(conn, table, id);
                waiting.remove(id);
                if (it != local.constEnd()) ++counts.arrived;
            }
        }
        // Waiting records whose id the master uses move to ids above both sides.
        qint64 next = std::max(highest, local.isEmpty() ? 0 : *std::max_element(
                                                                  local.keyBegin(), local.keyEnd()));
        for (const qint64 id : QSet<qint64>(waiting)) {
            if (!master_ids.contains(id)) continue;
            move_unsent(conn, table, id, ++next);
            // The compare texts follow the record to its new id. This keeps the delete pass and
            // the insert-or-update choice consistent with the renumbering.
            local.insert(next, local.take(id));
            waiting.remove(id);
            waiting.insert(next);
        }
    }

    // Rows of one table nearly always carry the same columns: one prepared statement per text.
    QHash<QString, std::shared_ptr<DbStatement>> prepared;
    const auto run = [&](const QString& sql, const QVariantList& params) {
        // operator[] adds an empty pointer for new SQL text, and the statement is prepared only
        // then. Rows with a different column subset get their own statement.
        std::shared_ptr<DbStatement>& stmt = prepared[sql];
        if (!stmt) stmt = std::make_shared<DbStatement>(conn, sql);
        stmt->bind_all(params);
        stmt->run();
    };
    for (const MasterRow& row : incoming) {
        if (rules.skip_idcard_taken && idcard_column >= 0) {
            const QString idcard = row.texts.at(idcard_column).value_or(QString());
            const auto holder = idcard_owner.constFind(idcard);
            // An empty ID number never blocks a row. A row whose ID number is held by its own id
            // goes through.
            if (!idcard.isEmpty() && holder != idcard_owner.constEnd() && holder.value() != row.id) {
                ++counts.skipped;
                continue;
            }
        }
        const auto it = local.constFind(row.id);
        if (it != local.constEnd()) {
            QStringList sets;
            QVariantList params;
            for (int k = 0; k < row.present.size(); ++k) {
                const int c = row.present.at(k);
                // Only columns the master gave are compared. Local columns it left out keep their
                // values.
                if (it.value().at(c) == row.texts.at(c)) continue;
                sets << quote_identifier(columns.at(c)) + QStringLiteral(" = ?");
                params << row.values.at(k);
            }
            // An identical row writes nothing, which is what keeps the file unchanged on a pull
            // with nothing new.
            if (sets.isEmpty()) continue;
            params << row.id;
            run(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                    .arg(quoted, sets.join(QStringLiteral(", "))),
                params);
            ++counts.updated;
        } else {
            // The id is written explicitly. Columns the master did not give take their defaults.
            QStringList names{QStringLiteral("id")};
            QVariantList params{row.id};
            for (int k = 0; k < row.present.size(); ++k) {
                names << quote_identifier(columns.at(row.present.at(k)));
                params << row.values.at(k);
            }
            run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted, names.join(QStringLiteral(", ")),
                         QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                params);
            ++counts.inserted;
        }
    }

    // Releases the prepared statements before the delete pass starts.
    prepared.clear();
    // Rows the master no longer has. A failure here keeps what was written above.
    try {
        DbStatement remove(conn, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoted));
        std::unique_ptr<DbStatement> drop_custom;
        if (rules.drop_custom_values)
            drop_custom = std::make_unique<DbStatement>(
                conn, QStringLiteral(
                          "DELETE FROM custom_data WHERE table_name = ? AND record_id = ?"));
        for (auto it = local.constBegin(); it != local.constEnd(); ++it) {
            const qint64 id = it.key();
            // A master row skipped for its taken ID number is still in master_ids, so a local row
            // with its id is kept.
            if (master_ids.contains(id) || waiting.contains(id)) continue;
            remove.bind_all({id});
            remove.run();
            if (drop_custom) {
                // custom_data rows are matched by table name and record id.
                drop_custom->bind_all({table, id});
                drop_custom->run();
            }
            ++counts.deleted;
        }
    } catch (const DbError&) {
    }
    transaction.commit();
    return counts;
}
