/*
 * Keeps the chat between sessions in two places: the whole message list as an indented JSON file,
 * and a database row per save holding the newest user and AI texts, trimmed by code point. Loading
 * skips malformed entries instead of failing. Saving goes through QSaveFile. store_chat_history
 * runs the file save, then the row, and ignores both results.
 */
#include "assistant/chat_history.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"
#include "core/json_text.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace {
// Character caps for the logged row, counted in code points by first_characters and not in UTF-16
// units.
constexpr int USER_TEXT_LIMIT = 500;
constexpr int AI_TEXT_LIMIT = 1000;

// The first `count` characters (code points, so an emoji is never cut in half).
QString first_characters(const QString& text, int count) {
    int units = 0;
    for (int taken = 0; taken < count && units < text.size(); ++taken)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}
}  // namespace

QString chat_history_path() {
    return QDir(DB_DIR()).filePath(QStringLiteral("zhihe_history.json"));
}

QList<ChatMessage> load_chat_history(const QString& path) {
    QList<ChatMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return messages;
    const std::optional<nlohmann::ordered_json> doc = json_loads(QString::fromUtf8(file.readAll()));
    // A parse failure or a top level that is not an array gives the empty list, never an error.
    if (!doc || !doc->is_array()) return messages;
    for (const auto& item : *doc) {
        if (!item.is_object()) continue;
        const auto role = item.find("role");
        const auto content = item.find("content");
        if (role == item.end() || !role->is_string() || content == item.end() ||
            !content->is_string())
            continue;
        // query starts unset and is filled only from a string query, so a non-string query is
        // dropped without losing the message.
        ChatMessage message{from_std(role->get<std::string>()),
                            from_std(content->get<std::string>()), std::nullopt};
        const auto query = item.find("query");
        if (query != item.end() && query->is_string())
            message.query = from_std(query->get<std::string>());
        messages << message;
    }
    return messages;
}

bool save_chat_history(const QString& path, const QList<ChatMessage>& messages) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ChatMessage& message : messages) {
        nlohmann::ordered_json entry;
        entry["role"] = to_std(message.role);
        entry["content"] = to_std(message.content);
        if (message.query) entry["query"] = to_std(*message.query);
        list.push_back(std::move(entry));
    }
    // Invalid UTF-16 in a pasted text must not make the dump throw.
    const std::string text = list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous history in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}

bool record_chat_exchange(const QList<ChatMessage>& messages) {
    if (messages.size() < 2) return false;
    const ChatMessage* last_user = nullptr;
    const ChatMessage* last_ai = nullptr;
    // The whole list is scanned, so the last entry of each role wins; the two need not be
    // adjacent.
    for (const ChatMessage& message : messages) {
        if (message.role == QLatin1String("user")) last_user = &message;
        if (message.role == QLatin1String("ai")) last_ai = &message;
    }
    if (!last_user || !last_ai) return false;
    try {
        // Exceptions from opening or inserting are caught and printed. The history file written
        // earlier stays as written.
        auto conn = open_db();
        conn->exec(QStringLiteral("INSERT INTO chat_history (session_id, user_message, ai_message, "
                                  "created_at) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("default"), first_characters(last_user->content, USER_TEXT_LIMIT),
                    first_characters(last_ai->content, AI_TEXT_LIMIT), get_sync_stamp()});
        return true;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[知禾] 保存对话记录失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void store_chat_history(const QList<ChatMessage>& messages) {
    save_chat_history(chat_history_path(), messages);
    record_chat_exchange(messages);
}
