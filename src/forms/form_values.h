#pragma once
// The values of custom-form records: the record text data_json (an object keyed by field id,
// or by field name for records from the app), the value form of every field type, the texts
// the list, the record view and the export show, and the field options.
#include "forms/form_store.h"

#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTime>
#include <functional>

struct FieldType {
    QString key;
    QString name;
};
// The types the designer offers, in its order. A stored field may also be of type "video".
extern const QList<FieldType> FIELD_TYPES;
// The shown name of a type; the key itself for a type outside the catalogue ("video").
QString field_type_name(const QString& key);
bool is_choice_type(const QString& key);  // select, radio, checkbox
bool is_file_type(const QString& key);    // image, video

// One record's values in stored order. Text that is not a JSON object reads as no values.
class FormValues {
public:
    FormValues() = default;
    static FormValues parse(const QString& data_json);
    // The value of FIELD: under its id, or under its name when the id gives nothing (missing,
    // null, empty text or empty list).
    QJsonValue value(const FormField& field) const;
    const QList<QPair<QString, QJsonValue>>& entries() const { return m_entries; }

private:
    QJsonValue find(const QString& key) const;
    QList<QPair<QString, QJsonValue>> m_entries;
};

bool is_empty_value(const QJsonValue& value);
// A value as text: strings as they are, nothing as empty text, anything else as its JSON text.
QString value_text(const QJsonValue& value);
// The text form of a stored record: every field's value under its id (as text), in field
// order, then the keys of PREVIOUS that name no field (by id or name), kept as they were.
QString record_json(const QList<FormField>& fields, const QList<QJsonValue>& values,
                    const FormValues& previous = FormValues());

// Checked options of a checkbox value: a list, or a text holding a JSON list (a plain text is
// one option).
QStringList parse_checkbox_value(const QJsonValue& value);
// File references of an image or video value: a list, a text holding a JSON list with at least
// one non-empty item, or references joined by ";"; trimmed, empty ones dropped.
QStringList parse_form_file_list(const QJsonValue& value);
// The absolute path of one stored reference (a list gives its first item). Links to the
// /files/ route are cut to the part from "custom_form_files"; backslashes count as "/";
// absolute paths stay as they are; a relative reference is looked up below the folder the
// program writes to, then below the program folder. A relative reference that climbs out of
// its folder with ".." names nothing: empty text.
QString resolve_form_file_path(const QJsonValue& ref);
// The file name of a reference (after its last "/" or "\").
QString form_file_name(const QString& ref);

// Cell texts. The record list: checked options joined by ", ", files as "<n>张图片" /
// "<n>个视频" or the one file's name.
QString list_cell_text(const FormField& field, const QJsonValue& value);
// The record view: checked options joined by "、"; nothing shows "未选择" for choice types
// and "无" for the others.
QString view_cell_text(const FormField& field, const QJsonValue& value);
// The record view's height of a multi-line text row: per line of TEXT, its width (by
// LINE_WIDTH) over 556 pixels rounded up, at least 1; 20 pixels per display line plus 16, kept
// between 42 and 800.
int text_row_height(const QString& text, const std::function<int(const QString&)>& line_width);
// Whether KEYWORD (trimmed, any case) occurs in the record id, a stored value (lists joined
// by ", ") or the submit time. An empty keyword keeps every record.
bool record_matches(const FormRecord& record, const FormValues& values, const QString& keyword);

// Options of a choice field; text that is not a JSON list gives none.
QStringList parse_options(const QString& options_json);
// The designer's input text of stored options: one per line, or the stored text as it is when
// it is no JSON list.
QString options_input_text(const QString& options_json);
// The designer's input split into options: at ASCII commas when there is no line break, else
// into lines; trimmed, empty parts dropped.
QStringList split_option_input(const QString& text);
// The options as stored: a JSON list, or empty text when there are none.
QString options_json_of(const QStringList& options);

// The fill dialog's start values: three numbers joined by "-" (a date), the first two numbers
// of a value joined by ":" (a time); invalid otherwise.
QDate parse_date_value(const QString& text);
QTime parse_time_value(const QString& text);
