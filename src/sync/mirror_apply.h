#pragma once
// The master's rows of one table written into the local mirror: the master wins, but only rows
// that differ are written, so a pull that brings nothing new leaves the database file as it was.
#include <QString>
#include <nlohmann/json_fwd.hpp>

class SqliteConnection;

struct MirrorRules {
    // The full pull leaves out a master row whose ID number is held by another local row; the
    // register page's own sync takes it.
    bool skip_idcard_taken = true;
    // The register page's sync also drops the custom-column values of the rows it deletes.
    bool drop_custom_values = false;
    // The account of this PC: a waiting record of it that turns up among the master's rows
    // reached the master although its answer was lost.
    QString user;
};

struct MirrorCounts {
    int inserted = 0;
    int updated = 0;
    int deleted = 0;
    int skipped = 0;  // rows without id, or with a taken ID number
    int arrived = 0;  // waiting records found among the master's rows
};

// Applies ROWS (the "data" list of GET /api/data) to TABLE in one transaction. An empty list
// changes nothing. Local rows the master lacks are deleted, except records waiting for their
// submission (unsent_records.h), which are moved to a free id when a master row takes theirs.
// Throws DbError; nothing of the table is changed then.
MirrorCounts apply_master_rows(SqliteConnection& conn, const QString& table,
                               const nlohmann::ordered_json& rows, const MirrorRules& rules);
