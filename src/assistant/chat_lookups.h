#pragma once
// What the chat window reads from the database while it shows an answer.

#include <QString>
#include <optional>

// The id of the first resident (in table order) whose name is exactly `name`; nullopt when
// there is none or the table cannot be read.
std::optional<qint64> first_resident_named(const QString& name);
