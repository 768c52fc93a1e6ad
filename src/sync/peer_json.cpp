/*
 * Checks peer request bodies in two stages. First a linear scan bounds the bracket nesting; only
 * then does nlohmann parse the text, and the result must be a JSON object.
 */
#include "sync/peer_json.h"

#include "sync/sync_error.h"

bool peer_json_depth_ok(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > PEER_JSON_MAX_DEPTH) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

nlohmann::ordered_json parse_peer_json_object(std::string_view text) {
    if (!peer_json_depth_ok(text))
        throw SyncError(SyncError::Kind::BadRequest,
                        QStringLiteral("JSON嵌套层数过多（上限 %1 层）").arg(PEER_JSON_MAX_DEPTH));
    nlohmann::ordered_json value =
        nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        throw SyncError(SyncError::Kind::BadRequest, QStringLiteral("请求体不是有效的JSON"));
    if (!value.is_object())
        throw SyncError(SyncError::Kind::BadRequest, QStringLiteral("请求体必须是JSON对象"));
    return value;
}
