/*
 * Stores and reads certificate records in the cert_record table. add_cert_record writes a row with
 * the values serialized as JSON and a stamp from get_sync_stamp as create_time. list_cert_records
 * and get_cert_record select the same column list and turn rows into CertRecord through record_of,
 * which parses the JSON back. cert_values_json and parse_cert_values keep the value order across
 * that round trip.
 */
#include "certificates/cert_records.h"

#include "core/clock.h"
#include "core/json_text.h"
#include "core/like_pattern.h"
#include "core/sqlite_db.h"

#include <nlohmann/json.hpp>

namespace {
// The column order here must match the indexes record_of reads, 0 to 8.
const QString RECORD_COLUMNS = QStringLiteral(
    "id, template_id, template_name, resident_name, id_card, data_json, output_path, "
    "create_time, operator");
// The cap applies only to the unfiltered list; search results are not limited.
constexpr int NEWEST_SHOWN = 200;

CertRecord record_of(const DbRow& row) {
    return {row[0].toLongLong(), row[1].toLongLong(), row.text(2),
            row.text(3),         row.text(4),         parse_cert_values(row.text(5)),
            row.text(6),         row.text(7),         row.text(8)};
}

}  // namespace

qint64 add_cert_record(SqliteConnection& conn, const CertRecord& record) {
    // The id column is left to the database, so record.id is ignored on insert.
    conn.exec(QStringLiteral("INSERT INTO cert_record (template_id, template_name, resident_name, "
                             "id_card, data_json, output_path, create_time, operator) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {record.template_id, record.template_name, record.resident_name, record.id_card,
               cert_values_json(record.values), record.output_path, get_sync_stamp(),
               record.operator_name});
    return conn.last_insert_id();
}

QList<CertRecord> list_cert_records(SqliteConnection& conn, const QString& search) {
    const QString text = search.trimmed();
    DbRows rows;
    if (text.isEmpty()) {
        rows = conn.query(QStringLiteral("SELECT %1 FROM cert_record ORDER BY id DESC LIMIT %2")
                              .arg(RECORD_COLUMNS)
                              .arg(NEWEST_SHOWN));
    } else {
        // The single bound pattern ?1 serves all three columns, each with backslash as the escape
        // character, so the search text matches literally.
        const QString pattern = literal_contains_pattern(text);
        rows = conn.query(QStringLiteral("SELECT %1 FROM cert_record WHERE template_name LIKE ?1 "
                                         "ESCAPE '\\' OR resident_name LIKE ?1 ESCAPE '\\' OR "
                                         "id_card LIKE ?1 ESCAPE '\\' ORDER BY id DESC")
                              .arg(RECORD_COLUMNS),
                          {pattern});
    }
    QList<CertRecord> records;
    for (const DbRow& row : rows) records << record_of(row);
    return records;
}

std::optional<CertRecord> get_cert_record(SqliteConnection& conn, qint64 id) {
    const auto row = conn.query_one(
        QStringLiteral("SELECT %1 FROM cert_record WHERE id=?").arg(RECORD_COLUMNS), {id});
    if (!row) return std::nullopt;
    return record_of(*row);
}

QString cert_subject_text(const CertRecord& record) {
    const QString text = (record.resident_name + QLatin1Char(' ') + record.id_card).trimmed();
    return text.isEmpty() ? QStringLiteral("（未记录）") : text;
}

QString cert_values_json(const CertValues& values) {
    // ordered_json keeps insertion order, so values come back in the order they were filled. A
    // repeated name keeps one key, holding its last value.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : values) object[to_std(name)] = to_std(value);
    return json_dumps(object);
}

CertValues parse_cert_values(const QString& json_text) {
    CertValues values;
    const auto parsed = json_loads(json_text);
    // Unparsable text, or JSON that is not an object, yields an empty list rather than an error.
    if (!parsed || !parsed->is_object()) return values;
    // Strings are taken as they are, null becomes an empty string, and any other JSON value keeps
    // its dumped text; for example, 3 becomes "3".
    for (const auto& [key, value] : parsed->items())
        values << qMakePair(from_std(key),
                            value.is_string() ? from_std(value.get<std::string>())
                                              : value.is_null() ? QString() : from_std(value.dump()));
    return values;
}
