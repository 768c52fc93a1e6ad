#pragma once
// Conversions between JSON record values and database values, shared by the submission and
// the audit: how a submitted value is bound, and the text form in which two values compare.
#include <QString>
#include <QVariant>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// Strings as text, numbers as numbers, true/false as 1/0, null as NULL, lists and objects as
// their JSON text.
QVariant json_to_db_value(const nlohmann::ordered_json& value);
// The text of a value for comparison; nullopt for NULL. A stored NULL never equals "".
std::optional<QString> json_compare_text(const nlohmann::ordered_json& value);
std::optional<QString> db_compare_text(const QVariant& value);
// A value shown as text (NULL as empty).
QString json_display_text(const nlohmann::ordered_json& value);
// True for null, "", {} and [] (an id or a record that is "not given").
bool json_blank(const nlohmann::ordered_json& value);
