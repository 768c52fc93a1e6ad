/*
 * Loads the display-dictionary replacements into a hash, on a connection of its own. Translation
 * is a single lookup that falls back to the original text.
 */
#include "core/display_dictionary.h"

#include "core/console.h"
#include "core/database.h"

QHash<QString, QString> load_dict_cache() {
    QHash<QString, QString> cache;
    try {
        auto conn = open_db();
        for (const DbRow& row : conn->query(QStringLiteral(
                 "SELECT original_text, custom_text FROM dict_config "
                 "WHERE enabled=1 AND custom_text IS NOT NULL AND trim(custom_text)<>''")))
            cache.insert(row.text(0), row.text(1));
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[字典] 读取失败: ") + QString::fromUtf8(e.what()));
    }
    return cache;
}

// QHash::value with a default returns the text unchanged for any key that is not in the cache.
QString translate_text(const QHash<QString, QString>& cache, const QString& text) {
    return cache.value(text, text);
}
