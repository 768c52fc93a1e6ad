/*
 * Converts JSON record values into the QVariant bound to SQLite, and both JSON and stored values
 * into one comparison text. The comparison always goes through the bound form, so a submitted
 * value and the value stored from it give the same text.
 */
#include "sync/sync_values.h"

#include "core/json_text.h"

#include <charconv>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// to_chars gives the shortest text that reads back as the same double. ".0" is added only when
// there is no '.', exponent or 'n' (nan, inf), so 3.0 gives "3.0" while 1e+20 and inf stay as they
// are.
QString double_text(double value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(r.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}
}  // namespace

QVariant json_to_db_value(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return QVariant();
        case json::value_t::string:
            return from_std(value.get_ref<const std::string&>());
        case json::value_t::boolean:
            return QVariant(qlonglong(value.get<bool>() ? 1 : 0));
        case json::value_t::number_integer:
            return QVariant(qlonglong(value.get<std::int64_t>()));
        case json::value_t::number_unsigned: {
            const auto u = value.get<std::uint64_t>();
            // Values above INT64_MAX do not fit a qlonglong, so 18446744073709551615 is bound as
            // its decimal text.
            if (u <= std::uint64_t(INT64_MAX)) return QVariant(qlonglong(u));
            return QString::number(u);
        }
        case json::value_t::number_float:
            return QVariant(value.get<double>());
        // Objects and arrays are bound as their JSON text.
        default:
            return json_dumps(value);
    }
}

// true becomes 1 and then "1", so it compares equal to a stored integer 1.
std::optional<QString> json_compare_text(const json& value) {
    const QVariant v = json_to_db_value(value);
    return db_compare_text(v);
}

std::optional<QString> db_compare_text(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    // QVariant would write 3.0 as "3"; double_text keeps the same form as the submitted value.
    if (value.typeId() == QMetaType::Double) return double_text(value.toDouble());
    if (value.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

QString json_display_text(const json& value) {
    if (value.is_null()) return QString();
    return db_compare_text(json_to_db_value(value)).value_or(QString());
}

bool json_blank(const json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    // 0, false and numbers are never blank, even when they are zero.
    if (value.is_object() || value.is_array()) return value.empty();
    return false;
}
