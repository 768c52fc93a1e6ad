#include "assistant/chat_lookups.h"

#include "assistant/chat_texts.h"
#include "core/console.h"
#include "core/database.h"

bool chat_masking_enabled() {
    try {
        auto conn = open_db();
        const std::optional<DbRow> row = conn->query_one(
            QStringLiteral("SELECT config_value FROM ai_security_config WHERE config_key = ?"),
            {QStringLiteral("mask_enabled")});
        if (!row || (*row)[0].isNull()) return masking_from_setting(nullptr);
        const QString value = row->text(0);
        return masking_from_setting(&value);
    } catch (const std::exception&) {
        return true;
    }
}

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
