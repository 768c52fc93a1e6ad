#pragma once
// The display dictionary: replacement texts for the sidebar (dict_config).

#include <QHash>
#include <QString>

// Every enabled row with a non-empty custom text, original -> custom. Empty on error.
QHash<QString, QString> load_dict_cache();
// The replacement of `text` in the cache, or the text itself (also for an empty text).
QString translate_text(const QHash<QString, QString>& cache, const QString& text);
