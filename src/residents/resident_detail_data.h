#pragma once
// What the resident detail shows and saves: the fields of the user's column layout over the
// resident register (hidden and custom columns included), the group choice, and the residents
// the supporters dialog searches and jumps to.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class SqliteConnection;

struct ResidentDetailField {
    QString label;
    QString column;  // the column it was read from: a business column, a custom key, or empty
    bool is_custom = false;
    QString value;  // stored text; for group_id the stored id
};

// The field list of the stored layout of (user, "resident"): stored entries in order (hidden
// ones too), then the registry columns the layout does not name. Without a layout, the
// registry's columns. Throws DbError; nullopt when the resident does not exist.
std::optional<QList<ResidentDetailField>> load_resident_detail_fields(SqliteConnection& conn,
                                                                      const QString& user_name,
                                                                      qint64 resident_id);

struct ResidentDetailSave {
    bool ok = false;
    QString message;  // "保存成功" or the error text
    int custom_failures = 0;
};
// Business fields (texts trimmed) and group_id in one update with a new sync_stamp; then each
// custom value replaced in custom_data (a failure there is printed and the save goes on).
// `texts` parallels `fields`; group_id takes `group_id` ("0" for none), not its text. A field
// whose text (or group) is still its `value` is not written, so that a change saved meanwhile
// stays and an empty custom field gets no value.
ResidentDetailSave save_resident_detail(qint64 resident_id,
                                        const QList<ResidentDetailField>& fields,
                                        const QStringList& texts, const QString& group_id);

// Replaces one custom value of a record (delete, then insert). Throws DbError.
void replace_custom_value(SqliteConnection& conn, const QString& table, qint64 record_id,
                          const QString& key, const QString& value);

struct ResidentHit {
    qint64 id = 0;
    QString name, idcard, gender, house_no;
};
// Residents whose name contains the keyword, by name, at most `limit`. Throws DbError.
QList<ResidentHit> search_residents_by_name(SqliteConnection& conn, const QString& keyword,
                                            int limit = 20);
// The first resident whose idcard equals the number. Throws DbError.
std::optional<qint64> find_resident_by_idcard(SqliteConnection& conn, const QString& idcard);
// The resident's current house number, trimmed; empty when none or not found.
QString resident_house_no(SqliteConnection& conn, qint64 resident_id);
