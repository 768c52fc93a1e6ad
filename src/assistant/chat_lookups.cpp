/*
 * Finds a resident id by exact name. An empty result, or any database exception (which is
 * printed), gives nullopt.
 */
#include "assistant/chat_lookups.h"

#include "core/console.h"
#include "core/database.h"

std::optional<qint64> first_resident_named(const QString& name) {
    try {
        auto conn = open_db();
        const QVariant id = conn->scalar(
            QStringLiteral("SELECT id FROM resident WHERE name = ? ORDER BY id LIMIT 1"), {name});
        if (id.isNull()) return std::nullopt;
        return id.toLongLong();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[知禾] 查找居民失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
