#pragma once
// Issued certificates, one cert_record row each; rows are only ever added. Storage functions
// take a connection and throw DbError.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class SqliteConnection;

// Placeholder name → value, in the order they were filled.
using CertValues = QList<QPair<QString, QString>>;

struct CertRecord {
    qint64 id = 0;
    qint64 template_id = 0;
    QString template_name;
    QString resident_name;
    QString id_card;
    CertValues values;  // data_json; empty when it cannot be read
    QString output_path;
    QString create_time;
    QString operator_name;
};

// Stores the record (create_time is now) and returns its id.
qint64 add_cert_record(SqliteConnection& conn, const CertRecord& record);
// Without search text the newest 200 records; with it every record whose template name,
// resident name or ID number contains the text (taken literally, also % and _), newest first.
QList<CertRecord> list_cert_records(SqliteConnection& conn, const QString& search);
std::optional<CertRecord> get_cert_record(SqliteConnection& conn, qint64 id);

// "{name} {ID number}" trimmed, or "（未记录）" when both are empty.
QString cert_subject_text(const CertRecord& record);
// data_json's text and back.
QString cert_values_json(const CertValues& values);
CertValues parse_cert_values(const QString& json_text);
