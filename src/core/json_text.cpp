/*
 * Writes ordered_json as text by recursing through lists and objects with ", " and ": "
 * separators, and leaves scalars and the quoting of keys to nlohmann's dump. Reading parses
 * without exceptions and turns a failure into nullopt.
 */
#include "core/json_text.h"

#include <nlohmann/json.hpp>

namespace {
void write(const nlohmann::ordered_json& value, std::string& out) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ", ";
                first = false;
                write(item, out);
            }
            out += ']';
            break;
        }
        case nlohmann::ordered_json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                // A key is quoted by dumping it as a JSON string, with nlohmann's default error
                // handling rather than the replace used for scalars.
                out += nlohmann::ordered_json(it.key()).dump();
                out += ": ";
                write(it.value(), out);
            }
            out += '}';
            break;
        }
        // The replace handler turns bytes that are not valid UTF-8 into U+FFFD instead of
        // throwing.
        default:
            // Scalars: nlohmann escapes only quotes, backslashes and control characters when
            // ensure_ascii is off, which is the stored form.
            out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}
}  // namespace

std::string to_std(const QString& text) {
    return text.toStdString();
}
QString from_std(const std::string& text) {
    return QString::fromStdString(text);
}

QString json_dumps(const nlohmann::ordered_json& value) {
    std::string out;
    write(value, out);
    return QString::fromStdString(out);
}

std::optional<nlohmann::ordered_json> json_loads(const QString& text) {
    // With exceptions off, nlohmann returns a discarded value on a parse error.
    auto parsed = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

QString json_dumps_list(const QStringList& items) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Each item goes in as a UTF-8 string.
    for (const QString& item : items) list.push_back(item.toStdString());
    return json_dumps(list);
}

std::optional<QStringList> json_loads_list(const QString& text) {
    auto parsed = json_loads(text);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    QStringList items;
    // A non-string item keeps its JSON text: the number 3 becomes "3" and null becomes "null".
    for (const auto& item : *parsed)
        items << (item.is_string() ? QString::fromStdString(item.get<std::string>())
                                   : QString::fromStdString(item.dump()));
    return items;
}
