#pragma once
// Storage of custom forms: the forms, their typed fields and the filled records. Every
// function opens its own short connection, never throws, prints "[自定义表单] <action>失败:
// <error>" when a write fails and returns a neutral value.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct CustomForm {
    qint64 id = 0;
    QString form_name;
    QString description;
    QString created_by;
    QString created_at;
    QString updated_at;
};

struct FormField {
    qint64 id = 0;  // 0: not stored yet (the designer's new entries)
    qint64 form_id = 0;
    QString field_name;
    QString field_type;
    bool is_required = false;
    QString options_json;
    int sort_order = 0;
};

struct FormRecord {
    qint64 id = 0;
    qint64 form_id = 0;
    QString data_json;
    QString submit_user;
    QString submit_time;
    QString updated_time;
};

// Newest first.
QList<CustomForm> db_get_forms();
std::optional<CustomForm> db_get_form(qint64 form_id);
std::optional<qint64> db_add_form(const QString& name, const QString& description,
                                  const QString& created_by);
bool db_update_form(qint64 form_id, const QString& name, const QString& description);
// The form's fields, then its records, then the form, in one transaction.
bool db_delete_form(qint64 form_id);

// By sort_order, then id.
QList<FormField> db_get_fields(qint64 form_id);
// The number of fields of every form, by form id (one query for the manager's list).
QHash<qint64, int> db_count_fields();
bool db_add_field(qint64 form_id, const QString& field_name, const QString& field_type,
                  bool is_required, const QString& options_json = QString(), int sort_order = 0);
bool db_update_field(qint64 field_id, const QString& field_name, const QString& field_type,
                     bool is_required, const QString& options_json, int sort_order);
bool db_delete_field(qint64 field_id);
// The designer's save of an existing form: entries with an id are updated in place, stored
// fields whose id is no longer listed are deleted, entries without an id are inserted; one
// transaction, so that record values keyed by field id stay attached to their fields.
bool db_replace_fields(qint64 form_id, const QList<FormField>& fields);

// Newest first.
QList<FormRecord> db_get_form_data_list(qint64 form_id);
std::optional<FormRecord> db_get_form_data(qint64 data_id);
bool db_add_form_data(qint64 form_id, const QString& data_json, const QString& submit_user);
bool db_update_form_data(qint64 data_id, const QString& data_json);
bool db_delete_form_data(qint64 data_id);
