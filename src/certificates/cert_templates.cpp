/*
 * Reads and writes the cert_template table through a SqliteConnection. template_of turns each
 * selected row into a CertTemplate by the column order in TEMPLATE_COLUMNS. The fields column is
 * written as a JSON list and read back through parse_cert_fields, which also accepts
 * comma-separated text. Deleting removes the row first and then the Word file it named.
 */
#include "certificates/cert_templates.h"

#include "core/clock.h"
#include "core/json_text.h"
#include "core/sqlite_db.h"

#include <QFile>
#include <nlohmann/json.hpp>

namespace {
const QString TEMPLATE_COLUMNS =
    QStringLiteral("id, template_name, file_path, fields, created_by, created_at");

// Indexes 0 to 5 follow the order of TEMPLATE_COLUMNS; reordering that string without changing
// these indexes would put values into the wrong members.
CertTemplate template_of(const DbRow& row) {
    return {row[0].toLongLong(), row.text(1),           row.text(2),
            parse_cert_fields(row.text(3)), row.text(4), row.text(5)};
}
}  // namespace

QStringList parse_cert_fields(const QString& text) {
    // A JSON list such as ["姓名","身份证号"] is returned as it is.
    if (const auto list = json_loads_list(text)) return *list;
    QStringList names;
    // Valid JSON that is not a list, such as an object, is not split on its commas and gives an
    // empty list.
    if (json_loads(text)) return names;  // valid JSON that is not a list names nothing
    // Fallback for text that is not JSON: " 姓名, ,身份证号" gives [姓名, 身份证号].
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

QList<CertTemplate> list_cert_templates(SqliteConnection& conn) {
    QList<CertTemplate> templates;
    for (const DbRow& row : conn.query(
             QStringLiteral("SELECT %1 FROM cert_template ORDER BY id DESC").arg(TEMPLATE_COLUMNS)))
        templates << template_of(row);
    return templates;
}

std::optional<CertTemplate> get_cert_template(SqliteConnection& conn, qint64 id) {
    const auto row = conn.query_one(
        QStringLiteral("SELECT %1 FROM cert_template WHERE id=?").arg(TEMPLATE_COLUMNS), {id});
    if (!row) return std::nullopt;
    return template_of(*row);
}

qint64 add_cert_template(SqliteConnection& conn, const QString& name, const QString& file_path,
                         const QStringList& fields, const QString& created_by) {
    conn.exec(QStringLiteral("INSERT INTO cert_template (template_name, file_path, fields, "
                             "created_by, created_at) VALUES (?, ?, ?, ?, ?)"),
              {name, file_path, json_dumps_list(fields), created_by, get_sync_stamp()});
    // Read on the same connection right after the INSERT, so it is this row's id.
    return conn.last_insert_id();
}

void update_cert_template(SqliteConnection& conn, qint64 id, const QString& name,
                          const QString& file_path, const QStringList& fields) {
    conn.exec(QStringLiteral(
                  "UPDATE cert_template SET template_name=?, file_path=?, fields=? WHERE id=?"),
              {name, file_path, json_dumps_list(fields), id});
}

bool delete_cert_template(SqliteConnection& conn, qint64 id) {
    const auto row =
        conn.query_one(QStringLiteral("SELECT file_path FROM cert_template WHERE id=?"), {id});
    // Reading the path first is what lets the file be removed after the row is gone.
    if (!row) return false;
    // The row is deleted before the file, so a DELETE that throws leaves the file in place.
    conn.exec(QStringLiteral("DELETE FROM cert_template WHERE id=?"), {id});
    const QString path = row->text(0);
    if (!path.isEmpty() && QFile::exists(path)) QFile::remove(path);
    return true;
}
