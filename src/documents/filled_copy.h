#pragma once
// Where the chat puts a filled template: a copy beside the uploaded file.

#include <QString>

// "{folder}/{file name without extension}_已填充.{suffix}".
QString filled_copy_path(const QString& source, const QString& suffix);
