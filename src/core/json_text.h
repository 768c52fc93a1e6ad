#pragma once
// The text form of stored JSON: non-ASCII characters kept as they are, ", " between items and
// ": " after keys, key order kept. Reading uses nlohmann::ordered_json.

#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

QString json_dumps(const nlohmann::ordered_json& value);
// Parses JSON text; nullopt when the text is not valid JSON.
std::optional<nlohmann::ordered_json> json_loads(const QString& text);

// The common case of stored name lists.
QString json_dumps_list(const QStringList& items);
// nullopt unless the text is a JSON list; non-text items are turned into their JSON text.
std::optional<QStringList> json_loads_list(const QString& text);

// Conversions between the two string types.
std::string to_std(const QString& text);
QString from_std(const std::string& text);
