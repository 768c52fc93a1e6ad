#pragma once
// The logged conversations of the assistant (chat_history, one row per saved exchange, written
// by the chat window) as the management page lists and clears them.

#include <QList>
#include <QString>

class SqliteConnection;

struct LoggedConversation {
    qint64 id = 0;
    QString user_message, ai_message, created_at;
};

// The newest rows first (ORDER BY id DESC). Throws DbError (no table included).
QList<LoggedConversation> recent_conversations(SqliteConnection& conn, int limit = 50);
// Deletes every row. Throws DbError.
void clear_conversations(SqliteConnection& conn);
// The three lines a row shows as: time, the question's first 50 characters, the answer's
// first 80 followed by "...".
QString conversation_item_text(const LoggedConversation& row);
