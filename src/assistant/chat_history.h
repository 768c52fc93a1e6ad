#pragma once
// The chat's conversation as kept between sessions: the history file "zhihe_history.json" in
// the data folder (the whole list, rewritten on every save) and one `chat_history` row per
// save that logs the latest exchange.

#include <QList>
#include <QString>
#include <optional>

struct ChatMessage {
    QString role;     // "user" or "ai"
    QString content;  // what was said: the question, the reply, the answer's title or the error
    // The question an answer belongs to; set only on "ai" entries that hold an answer.
    std::optional<QString> query;

    bool operator==(const ChatMessage& other) const {
        return role == other.role && content == other.content && query == other.query;
    }
};

// DB_DIR()/zhihe_history.json.
QString chat_history_path();

// The messages of the file in order. A missing or unreadable file, or one that is not a list,
// gives an empty history; entries without a text role or content are skipped.
QList<ChatMessage> load_chat_history(const QString& path);

// Writes the whole list (UTF-8, non-ASCII kept, indent of 2 spaces). False on failure.
bool save_chat_history(const QString& path, const QList<ChatMessage>& messages);

// Logs the latest exchange as one `chat_history` row when the history holds at least two
// entries, a user one and an AI one among them: the last user text cut to 500 characters and
// the last AI text cut to 1000. False when nothing was written (not applicable, or a failure,
// which is printed only).
bool record_chat_exchange(const QList<ChatMessage>& messages);

// Both of the above, as the window does after every change of its history: the file, then the
// row. Failures are silent.
void store_chat_history(const QList<ChatMessage>& messages);
