#pragma once
// Certificate templates: the stored rows of cert_template and the Word files they name. Storage
// functions take a connection and throw DbError; callers report the error text.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class SqliteConnection;

struct CertTemplate {
    qint64 id = 0;
    QString template_name;
    QString file_path;
    QStringList fields;  // placeholder names in order of first appearance
    QString created_by;
    QString created_at;
};

// The stored `fields` text: a JSON list, else comma-separated names (trimmed, empty pieces
// dropped). Older rows and hand-made rows hold either form.
QStringList parse_cert_fields(const QString& text);

// Newest first.
QList<CertTemplate> list_cert_templates(SqliteConnection& conn);
std::optional<CertTemplate> get_cert_template(SqliteConnection& conn, qint64 id);
// created_at is now; returns the new id.
qint64 add_cert_template(SqliteConnection& conn, const QString& name, const QString& file_path,
                         const QStringList& fields, const QString& created_by);
void update_cert_template(SqliteConnection& conn, qint64 id, const QString& name,
                          const QString& file_path, const QStringList& fields);
// Deletes the row and then its file (a file already gone or locked is ignored). Issued records
// keep their rows and files. False when there was no such row.
bool delete_cert_template(SqliteConnection& conn, qint64 id);
