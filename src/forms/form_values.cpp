/*
 * Converts between the ordered JSON stored in data_json and Qt's QJsonValue, and derives from
 * those values the texts that the form screens, search and export show. FormValues::parse keeps
 * the stored key order, and FormValues::value looks a field up by id and then by name. record_json
 * writes values back keyed by field id while carrying over keys that name no field. The parse
 * helpers accept each shape a value may be stored in: a real list, a text holding a JSON list, or
 * a ";"-separated text. The option helpers convert between the designer's input text and the
 * stored JSON list.
 */
#include "forms/form_values.h"

#include "core/json_text.h"
#include "core/logs.h"
#include "core/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

const QList<FieldType> FIELD_TYPES = {
    {QStringLiteral("text"), QStringLiteral("单行文本")},
    {QStringLiteral("textarea"), QStringLiteral("多行文本")},
    {QStringLiteral("select"), QStringLiteral("下拉框")},
    {QStringLiteral("radio"), QStringLiteral("单选")},
    {QStringLiteral("checkbox"), QStringLiteral("多选")},
    {QStringLiteral("date"), QStringLiteral("日期")},
    {QStringLiteral("time"), QStringLiteral("时间")},
    {QStringLiteral("image"), QStringLiteral("图片")},
};

namespace {
// Converts a parsed value recursively, and null or any other kind becomes Null. Unsigned integers
// become doubles, while signed integers keep their 64-bit form. Object keys end up in
// QJsonObject's own sorted order, which is why FormValues::parse walks the top-level object itself
// instead of converting it here.
QJsonValue to_qt(const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            return QString::fromStdString(value.get_ref<const std::string&>());
        case json::value_t::boolean:
            return value.get<bool>();
        case json::value_t::number_integer:
            return QJsonValue(qint64(value.get<std::int64_t>()));
        case json::value_t::number_unsigned:
            return QJsonValue(double(value.get<std::uint64_t>()));
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::array: {
            QJsonArray items;
            for (const json& item : value) items.append(to_qt(item));
            return items;
        }
        case json::value_t::object: {
            QJsonObject object;
            for (auto it = value.begin(); it != value.end(); ++it)
                object.insert(QString::fromStdString(it.key()), to_qt(it.value()));
            return object;
        }
        default:
            return QJsonValue(QJsonValue::Null);
    }
}

// Reverses to_qt. QJsonValue reports every number as Double, so a double with no fraction goes
// back as an integer: 3.0 is written as 3 while 2.5 stays a float, and value_text therefore shows
// "3" rather than "3.0".
json to_json(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return to_std(value.toString());
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double: {
            const double number = value.toDouble();
            if (number == double(qint64(number))) return qint64(number);
            return number;
        }
        case QJsonValue::Array: {
            json items = json::array();
            for (const QJsonValue& item : value.toArray()) items.push_back(to_json(item));
            return items;
        }
        case QJsonValue::Object: {
            json object = json::object();
            const QJsonObject source = value.toObject();
            for (auto it = source.begin(); it != source.end(); ++it)
                object[to_std(it.key())] = to_json(it.value());
            return object;
        }
        default:
            return nullptr;
    }
}

// A text holding a JSON list, as its items; nullopt for any other text.
std::optional<QJsonArray> json_list_in(const QString& text) {
    // The bracket test avoids parsing ordinary text. A text like "[a]" passes the test but fails
    // to parse, so it counts as no list.
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const auto parsed = json_loads(trimmed);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    return to_qt(*parsed).toArray();
}

// Items are turned into text with value_text, so a number item 3 becomes "3", and items that are
// empty after trimming are dropped.
QStringList non_empty_texts(const QJsonArray& items) {
    QStringList texts;
    for (const QJsonValue& item : items) {
        const QString text = value_text(item).trimmed();
        if (!text.isEmpty()) texts << text;
    }
    return texts;
}

// Serves search: list items are joined as they are, without trimming or dropping empty ones,
// unlike non_empty_texts.
QString joined_values(const QJsonValue& value, const QString& separator) {
    if (value.isArray()) {
        QStringList texts;
        for (const QJsonValue& item : value.toArray()) texts << value_text(item);
        return texts.join(separator);
    }
    return value_text(value);
}
}  // namespace

QString field_type_name(const QString& key) {
    for (const FieldType& type : FIELD_TYPES)
        if (type.key == key) return type.name;
    return key;
}

bool is_choice_type(const QString& key) {
    return key == QLatin1String("select") || key == QLatin1String("radio") ||
           key == QLatin1String("checkbox");
}

bool is_file_type(const QString& key) {
    return key == QLatin1String("image") || key == QLatin1String("video");
}

FormValues FormValues::parse(const QString& data_json) {
    FormValues values;
    if (data_json.trimmed().isEmpty()) return values;
    const auto parsed = json_loads(data_json);
    if (!parsed || !parsed->is_object()) return values;
    // The top-level object is walked directly so that m_entries keeps the stored key order. Each
    // nested value goes through to_qt.
    for (auto it = parsed->begin(); it != parsed->end(); ++it)
        values.m_entries.append({QString::fromStdString(it.key()), to_qt(it.value())});
    return values;
}

// The search is linear, and with duplicate keys the first one wins. A missing key gives Undefined,
// which value() uses to tell an absent key from one that is present but empty.
QJsonValue FormValues::find(const QString& key) const {
    for (const auto& entry : m_entries)
        if (entry.first == key) return entry.second;
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue FormValues::value(const FormField& field) const {
    const QJsonValue by_id = find(QString::number(field.id));
    if (!is_empty_value(by_id)) return by_id;
    const QJsonValue by_name = find(field.field_name);
    // When the id gives an empty value and no name key exists, the empty id value is returned
    // rather than Undefined. For field 7 named "X", {"7": ""} yields "", while {"7": "", "X": "a"}
    // yields "a".
    return by_name.isUndefined() ? by_id : by_name;
}

bool is_empty_value(const QJsonValue& value) {
    return value.isUndefined() || value.isNull() ||
           (value.isString() && value.toString().isEmpty()) ||
           (value.isArray() && value.toArray().isEmpty());
}

// Strings come back untrimmed, and other values come back as JSON text, so true gives "true".
QString value_text(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isUndefined() || value.isNull()) return QString();
    return json_dumps(to_json(value));
}

QString record_json(const QList<FormField>& fields, const QList<QJsonValue>& values,
                    const FormValues& previous) {
    json record = json::object();
    QSet<QString> field_keys;
    for (int i = 0; i < fields.size(); ++i) {
        const QString key = QString::number(fields.at(i).id);
        // The name is recorded too, so an older entry stored under the field's name is dropped
        // from PREVIOUS instead of surviving beside the id key.
        field_keys << key << fields.at(i).field_name;
        // A value missing at index i, because VALUES is shorter than FIELDS, is stored as empty
        // text.
        record[to_std(key)] = to_json(values.value(i, QString()));
    }
    // Keys of PREVIOUS that belong to a field are skipped, so the new values always win.
    for (const auto& [key, value] : previous.entries())
        if (!field_keys.contains(key)) record[to_std(key)] = to_json(value);
    return json_dumps(record);
}

QStringList parse_checkbox_value(const QJsonValue& value) {
    // Unlike file lists, a text is never split at separators: "A、B" stays one option unless it is
    // a JSON list.
    if (value.isArray()) return non_empty_texts(value.toArray());
    const QString text = value_text(value).trimmed();
    if (text.isEmpty()) return {};
    if (const auto items = json_list_in(text)) return non_empty_texts(*items);
    return {text};
}

QStringList parse_form_file_list(const QJsonValue& value) {
    if (value.isArray()) return non_empty_texts(value.toArray());
    const QString text = value_text(value).trimmed();
    if (text.isEmpty()) return {};
    // A JSON list whose items are all empty falls through to the ";" split below. For example,
    // "a.png; b.png" gives two references.
    if (const auto items = json_list_in(text)) {
        const QStringList refs = non_empty_texts(*items);
        if (!refs.isEmpty()) return refs;
    }
    QStringList refs;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QString ref = part.trimmed();
        if (!ref.isEmpty()) refs << ref;
    }
    return refs;
}

QString resolve_form_file_path(const QJsonValue& ref) {
    QJsonValue first = ref;
    // An empty list counts as no reference, and so does Undefined, because value_text turns it
    // into empty text.
    if (ref.isArray()) first = ref.toArray().isEmpty() ? QJsonValue() : ref.toArray().first();
    const QString input = value_text(first).trimmed();
    if (input.isEmpty()) return QString();
    // Every outcome is written to the debug log together with whether the file exists.
    const auto resolved = [&input](const QString& result) {
        debug_log(QStringLiteral("[路径解析] 输入: %1 -> 结果: %2, 存在: %3")
                      .arg(input, result,
                           QFileInfo::exists(result) ? QStringLiteral("是") : QStringLiteral("否")));
        return result;
    };
    QString path = input;
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        // The route's part of a link: its query names nothing, the rest is percent-encoded.
        const int end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (end >= 0) path.truncate(end);
        path = QUrl::fromPercentEncoding(path.toUtf8());
        const QString folder = custom_form_files_name();
        int at = path.indexOf(folder + QLatin1Char('/'));
        if (at < 0) at = path.indexOf(folder + QLatin1Char('\\'));
        if (at < 0) return resolved(input);  // a link to something else stays a link
        path = path.mid(at);
    }
    // Separators are unified before the absolute-path and ".." checks, so a Windows-style
    // reference is tested the same way as any other.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    // A drive letter counts as absolute even where QDir would not treat "C:/..." as absolute.
    const bool drive = path.size() > 1 && path.at(1) == QLatin1Char(':');
    if (drive || QDir::isAbsolutePath(path)) return resolved(QDir::toNativeSeparators(path));
    const QString cleaned = QDir::cleanPath(path);
    // cleanPath resolves inner ".." steps first, so "a/../b.png" is allowed. Only a reference that
    // ends above its starting folder is refused.
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return resolved(QString());
    // The folder the program writes to first; a file an older copy left in a read-only program
    // folder is still found; a missing file is expected where new files go.
    const QString written = QDir::cleanPath(get_writable_app_dir() + QLatin1Char('/') + cleaned);
    const QString legacy = QDir::cleanPath(get_app_dir() + QLatin1Char('/') + cleaned);
    // The program folder is chosen only when the file is missing in the writable folder and
    // present in the program folder. Otherwise the writable path is returned even when nothing
    // exists at it.
    const QString found = !QFileInfo::exists(written) && QFileInfo::exists(legacy) ? legacy : written;
    return resolved(QDir::toNativeSeparators(found));
}

QString form_file_name(const QString& ref) {
    // With neither separator present, both searches give -1 and the whole reference is returned.
    const int slash = std::max(ref.lastIndexOf(QLatin1Char('/')), ref.lastIndexOf(QLatin1Char('\\')));
    return ref.mid(slash + 1);
}

QString list_cell_text(const FormField& field, const QJsonValue& value) {
    if (field.field_type == QLatin1String("checkbox"))
        return parse_checkbox_value(value).join(QStringLiteral(", "));
    if (is_file_type(field.field_type)) {
        const QStringList refs = parse_form_file_list(value);
        // Two or more files show a count with the type's word, one file shows its name, and none
        // shows empty text.
        if (refs.size() > 1)
            return field.field_type == QLatin1String("image")
                       ? QStringLiteral("%1张图片").arg(refs.size())
                       : QStringLiteral("%1个视频").arg(refs.size());
        return refs.isEmpty() ? QString() : form_file_name(refs.first());
    }
    return value_text(value);
}

QString view_cell_text(const FormField& field, const QJsonValue& value) {
    const QString text = field.field_type == QLatin1String("checkbox")
                             ? parse_checkbox_value(value).join(QStringLiteral("、"))
                             : value_text(value);
    // Text made only of whitespace counts as nothing.
    if (!text.trimmed().isEmpty()) return text;
    return is_choice_type(field.field_type) ? QStringLiteral("未选择") : QStringLiteral("无");
}

int text_row_height(const QString& text, const std::function<int(const QString&)>& line_width) {
    int lines = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines += std::max(1, (line_width(line) + 555) / 556);
    return std::clamp(20 * lines + 16, 42, 800);
}

bool record_matches(const FormRecord& record, const FormValues& values, const QString& keyword) {
    const QString needle = keyword.trimmed();
    if (needle.isEmpty()) return true;
    const auto has = [&](const QString& text) { return text.contains(needle, Qt::CaseInsensitive); };
    // Matching is by substring, so the keyword "1" also matches record 12 or any submit time that
    // contains a 1.
    if (has(QString::number(record.id)) || has(record.submit_time)) return true;
    // Every stored key is searched, including keys that no longer name a field. List items are
    // joined by ", ", so "A, B" matches a checkbox that holds A and B.
    for (const auto& entry : values.entries())
        if (has(joined_values(entry.second, QStringLiteral(", ")))) return true;
    return false;
}

QStringList parse_options(const QString& options_json) {
    if (options_json.trimmed().isEmpty()) return {};
    const auto parsed = json_loads(options_json);
    if (!parsed || !parsed->is_array()) return {};
    QStringList options;
    // Non-string items become their JSON text.
    for (const QJsonValue& item : to_qt(*parsed).toArray()) options << value_text(item);
    return options;
}

QString options_input_text(const QString& options_json) {
    if (options_json.trimmed().isEmpty()) return QString();
    const auto parsed = json_loads(options_json);
    // Text that is not a JSON list is shown unchanged, so it stays editable.
    if (!parsed || !parsed->is_array()) return options_json;
    return parse_options(options_json).join(QLatin1Char('\n'));
}

QStringList split_option_input(const QString& text) {
    const QString trimmed = text.trimmed();
    // "a, b" gives [a, b], while "a,b\nc" is split only at the line break, into ["a,b", "c"].
    const bool by_comma = trimmed.contains(QLatin1Char(',')) && !trimmed.contains(QLatin1Char('\n'));
    QStringList options;
    for (const QString& part : trimmed.split(by_comma ? QLatin1Char(',') : QLatin1Char('\n'))) {
        const QString option = part.trimmed();
        if (!option.isEmpty()) options << option;
    }
    return options;
}

QString options_json_of(const QStringList& options) {
    // An empty option list is stored as empty text, not "[]"; parse_options gives no options for
    // either.
    return options.isEmpty() ? QString() : json_dumps_list(options);
}

QDate parse_date_value(const QString& text) {
    static const QRegularExpression date(QStringLiteral("^\\s*(\\d+)-(\\d+)-(\\d+)\\s*$"));
    const auto match = date.match(text);
    if (!match.hasMatch()) return QDate();
    // Numbers out of range, such as month 13, give an invalid QDate.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QTime parse_time_value(const QString& text) {
    static const QRegularExpression time(QStringLiteral("^\\s*(\\d+):(\\d+)"));
    const auto match = time.match(text);
    if (!match.hasMatch()) return QTime();
    // Anything after the minutes is ignored, so "9:05:30" gives 09:05, and an hour of 24 or more
    // gives an invalid QTime.
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}
