/*
 * Reads and writes the SQLite tables for forms, their fields and their submitted records. Every
 * call opens its own connection through read or write. A read that throws prints the error and
 * returns an empty value (an empty list, no value or an empty hash), so callers cannot tell it
 * from an empty result. A write that throws prints the action and returns false. Row conversion
 * relies on the column lists below keeping the order form_of, field_of and record_of index.
 * Deleting a form and replacing a form's fields each run inside one transaction.
 */
#include "forms/form_store.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"

#include <QSet>

namespace {
// The order of these columns must match the indexes used in form_of, field_of and record_of.
const QString FORM_COLUMNS =
    QStringLiteral("id, form_name, description, created_by, created_at, updated_at");
const QString FIELD_COLUMNS = QStringLiteral(
    "id, form_id, field_name, field_type, is_required, options_json, sort_order");
const QString DATA_COLUMNS =
    QStringLiteral("id, form_id, data_json, submit_user, submit_time, updated_time");

void report(const QString& action, const std::exception& e) {
    console_print(QStringLiteral("[自定义表单] %1失败: %2").arg(action, QString::fromUtf8(e.what())));
}

CustomForm form_of(const DbRow& row) {
    return {row[0].toLongLong(), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5)};
}

// is_required is stored as an integer, and any nonzero value reads as required.
FormField field_of(const DbRow& row) {
    return {row[0].toLongLong(), row[1].toLongLong(), row.text(2),   row.text(3),
            row[4].toInt() != 0, row.text(5),         row[6].toInt()};
}

FormRecord record_of(const DbRow& row) {
    return {row[0].toLongLong(), row[1].toLongLong(), row.text(2),
            row.text(3),         row.text(4),         row.text(5)};
}

// Runs WRITE on a connection of its own; false (printed) when it throws.
template <class Write>
bool write(const QString& action, Write&& body) {
    try {
        // A fresh connection is opened for every write rather than shared between calls.
        auto conn = open_db();
        body(*conn);
        return true;
    } catch (const std::exception& e) {
        report(action, e);
        return false;
    }
}

// Read errors print a generic message and return a default-constructed T.
template <class T, class Read>
T read(Read&& body) {
    try {
        auto conn = open_db();
        return body(*conn);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[自定义表单] 读取失败: ") + QString::fromUtf8(e.what()));
        return T();
    }
}

// The order matches the SET clause and the INSERT columns after form_id. That lets
// db_replace_fields append id and form_id for an UPDATE, or put form_id in front for an INSERT.
QVariantList field_values(const FormField& field) {
    return {field.field_name, field.field_type, field.is_required ? 1 : 0, field.options_json,
            field.sort_order};
}
}  // namespace

QList<CustomForm> db_get_forms() {
    return read<QList<CustomForm>>([](SqliteConnection& conn) {
        QList<CustomForm> forms;
        // Forms are listed newest first by id.
        for (const DbRow& row :
             conn.query(QStringLiteral("SELECT %1 FROM custom_forms ORDER BY id DESC").arg(FORM_COLUMNS)))
            forms << form_of(row);
        return forms;
    });
}

std::optional<CustomForm> db_get_form(qint64 form_id) {
    return read<std::optional<CustomForm>>([&](SqliteConnection& conn) -> std::optional<CustomForm> {
        const auto row = conn.query_one(
            QStringLiteral("SELECT %1 FROM custom_forms WHERE id=?").arg(FORM_COLUMNS), {form_id});
        if (!row) return std::nullopt;
        return form_of(*row);
    });
}

std::optional<qint64> db_add_form(const QString& name, const QString& description,
                                  const QString& created_by) {
    // The id stays empty when the insert throws, and that is how callers learn of a failure.
    std::optional<qint64> id;
    write(QStringLiteral("新建表单"), [&](SqliteConnection& conn) {
        // A single stamp serves as both the creation time and the update time.
        const QString now = get_sync_stamp();
        conn.exec(QStringLiteral("INSERT INTO custom_forms (form_name, description, created_by, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?)"),
                  {name, description, created_by, now, now});
        id = conn.last_insert_id();
    });
    return id;
}

bool db_update_form(qint64 form_id, const QString& name, const QString& description) {
    return write(QStringLiteral("更新表单"), [&](SqliteConnection& conn) {
        conn.exec(QStringLiteral(
                      "UPDATE custom_forms SET form_name=?, description=?, updated_at=? WHERE id=?"),
                  {name, description, get_sync_stamp(), form_id});
    });
}

bool db_delete_form(qint64 form_id) {
    return write(QStringLiteral("删除表单"), [&](SqliteConnection& conn) {
        // The three deletes are committed together; if any of them throws, commit is never
        // reached.
        DbTransaction transaction(conn);
        conn.exec(QStringLiteral("DELETE FROM custom_form_fields WHERE form_id=?"), {form_id});
        conn.exec(QStringLiteral("DELETE FROM custom_form_data WHERE form_id=?"), {form_id});
        conn.exec(QStringLiteral("DELETE FROM custom_forms WHERE id=?"), {form_id});
        transaction.commit();
    });
}

QList<FormField> db_get_fields(qint64 form_id) {
    return read<QList<FormField>>([&](SqliteConnection& conn) {
        QList<FormField> fields;
        // Fields are ordered by sort_order, with ties broken by id. This order defines the
        // positions used by the fill dialog and the record view.
        for (const DbRow& row : conn.query(
                 QStringLiteral("SELECT %1 FROM custom_form_fields WHERE form_id=? "
                                "ORDER BY sort_order, id")
                     .arg(FIELD_COLUMNS),
                 {form_id}))
            fields << field_of(row);
        return fields;
    });
}

QHash<qint64, int> db_count_fields() {
    return read<QHash<qint64, int>>([](SqliteConnection& conn) {
        QHash<qint64, int> counts;
        // Only forms that have at least one field produce a row.
        for (const DbRow& row : conn.query(QStringLiteral(
                 "SELECT form_id, COUNT(*) FROM custom_form_fields GROUP BY form_id")))
            counts.insert(row[0].toLongLong(), row[1].toInt());
        return counts;
    });
}

bool db_add_field(qint64 form_id, const QString& field_name, const QString& field_type,
                  bool is_required, const QString& options_json, int sort_order) {
    return write(QStringLiteral("添加字段"), [&](SqliteConnection& conn) {
        conn.exec(QStringLiteral("INSERT INTO custom_form_fields (form_id, field_name, field_type, "
                                 "is_required, options_json, sort_order) VALUES (?, ?, ?, ?, ?, ?)"),
                  {form_id, field_name, field_type, is_required ? 1 : 0, options_json, sort_order});
    });
}

bool db_update_field(qint64 field_id, const QString& field_name, const QString& field_type,
                     bool is_required, const QString& options_json, int sort_order) {
    return write(QStringLiteral("更新字段"), [&](SqliteConnection& conn) {
        conn.exec(QStringLiteral("UPDATE custom_form_fields SET field_name=?, field_type=?, "
                                 "is_required=?, options_json=?, sort_order=? WHERE id=?"),
                  {field_name, field_type, is_required ? 1 : 0, options_json, sort_order, field_id});
    });
}

bool db_delete_field(qint64 field_id) {
    return write(QStringLiteral("删除字段"), [&](SqliteConnection& conn) {
        conn.exec(QStringLiteral("DELETE FROM custom_form_fields WHERE id=?"), {field_id});
    });
}

// Listed fields with a positive id are updated, fields with an id of 0 or less are inserted, and
// the form's other fields are deleted. For example, with stored ids 1, 2 and 3 and a list of 1, 3
// and a new field, 2 is deleted, 1 and 3 are updated and one row is inserted.
bool db_replace_fields(qint64 form_id, const QList<FormField>& fields) {
    return write(QStringLiteral("保存字段"), [&](SqliteConnection& conn) {
        DbTransaction transaction(conn);
        QSet<qint64> kept;
        for (const FormField& field : fields)
            if (field.id > 0) kept.insert(field.id);
        for (const DbRow& row : conn.query(
                 QStringLiteral("SELECT id FROM custom_form_fields WHERE form_id=?"), {form_id})) {
            const qint64 id = row[0].toLongLong();
            // Only the form's own rows are queried, so fields of other forms are never deleted
            // here.
            if (!kept.contains(id))
                conn.exec(QStringLiteral("DELETE FROM custom_form_fields WHERE id=?"), {id});
        }
        for (const FormField& field : fields) {
            QVariantList values = field_values(field);
            if (field.id > 0) {
                // Only the form's own fields: an entry naming another form's field is no update.
                values << field.id << form_id;
                conn.exec(QStringLiteral("UPDATE custom_form_fields SET field_name=?, field_type=?, "
                                         "is_required=?, options_json=?, sort_order=? "
                                         "WHERE id=? AND form_id=?"),
                          values);
            } else {
                // form_id goes first to match the INSERT column order.
                values.prepend(form_id);
                conn.exec(QStringLiteral("INSERT INTO custom_form_fields (form_id, field_name, "
                                         "field_type, is_required, options_json, sort_order) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          values);
            }
        }
        transaction.commit();
    });
}

QList<FormRecord> db_get_form_data_list(qint64 form_id) {
    return read<QList<FormRecord>>([&](SqliteConnection& conn) {
        QList<FormRecord> records;
        // The statement is stepped row by row. form_id is taken from the argument rather than read
        // from column 1.
        DbStatement statement(conn, QStringLiteral("SELECT %1 FROM custom_form_data WHERE form_id=? "
                                                   "ORDER BY id DESC")
                                        .arg(DATA_COLUMNS));
        statement.bind_int64(1, form_id);
        while (statement.step())
            records.append({statement.value(0).toLongLong(), form_id, statement.text(2),
                            statement.text(3), statement.text(4), statement.text(5)});
        return records;
    });
}

std::optional<FormRecord> db_get_form_data(qint64 data_id) {
    return read<std::optional<FormRecord>>([&](SqliteConnection& conn) -> std::optional<FormRecord> {
        const auto row = conn.query_one(
            QStringLiteral("SELECT %1 FROM custom_form_data WHERE id=?").arg(DATA_COLUMNS), {data_id});
        if (!row) return std::nullopt;
        return record_of(*row);
    });
}

bool db_add_form_data(qint64 form_id, const QString& data_json, const QString& submit_user) {
    return write(QStringLiteral("提交数据"), [&](SqliteConnection& conn) {
        // A new record starts with equal submit and update times.
        const QString now = get_sync_stamp();
        conn.exec(QStringLiteral("INSERT INTO custom_form_data (form_id, data_json, submit_user, "
                                 "submit_time, updated_time) VALUES (?, ?, ?, ?, ?)"),
                  {form_id, data_json, submit_user, now, now});
    });
}

bool db_update_form_data(qint64 data_id, const QString& data_json) {
    return write(QStringLiteral("更新数据"), [&](SqliteConnection& conn) {
        // Only the data and the update time change; submit_user and submit_time stay as they were.
        conn.exec(QStringLiteral("UPDATE custom_form_data SET data_json=?, updated_time=? WHERE id=?"),
                  {data_json, get_sync_stamp(), data_id});
    });
}

bool db_delete_form_data(qint64 data_id) {
    return write(QStringLiteral("删除数据"), [&](SqliteConnection& conn) {
        conn.exec(QStringLiteral("DELETE FROM custom_form_data WHERE id=?"), {data_id});
    });
}
