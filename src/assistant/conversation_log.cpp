/*
 * Reads, clears and formats chat_history rows through the given connection; nothing here catches a
 * database error.
 */
#include "assistant/conversation_log.h"

#include "core/sqlite_db.h"

QList<LoggedConversation> recent_conversations(SqliteConnection& conn, int limit) {
    QList<LoggedConversation> rows;
    for (const DbRow& row : conn.query(
             QStringLiteral("SELECT id, user_message, ai_message, created_at FROM chat_history "
                            "ORDER BY id DESC LIMIT ?"),
             {limit}))
        rows.append({row[0].toLongLong(), row.text(1), row.text(2), row.text(3)});
    return rows;
}

void clear_conversations(SqliteConnection& conn) {
    conn.exec(QStringLiteral("DELETE FROM chat_history"));
}

namespace {
// The first n characters, never half of a surrogate pair (emoji are common in answers).
QString first_characters(const QString& text, int n) {
    QString cut = text.left(n);
    // For example, when the 50th unit is the first half of an emoji, the cut keeps 49.
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}
}  // namespace

QString conversation_item_text(const LoggedConversation& row) {
    return QStringLiteral("🕐 %1\n👤 %2\n🤖 %3...")
        .arg(row.created_at, first_characters(row.user_message, 50),
             first_characters(row.ai_message, 80));
}
