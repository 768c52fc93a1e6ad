// GET /api/heartbeat?user=… (a PC says it is there) and GET /api/online_users.
#include "core/clock.h"
#include "core/json_text.h"
#include "sync/sync_protocol.h"
#include "sync/sync_routes.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

// QMap::insert replaces the stamp of a user already present, so each user keeps one entry holding
// the latest heartbeat time.
void OnlineUsers::touch(const QString& user, const QString& stamp) {
    QMutexLocker lock(&m_mutex);
    m_users.insert(user, stamp);
}

QMap<QString, QString> OnlineUsers::snapshot() const {
    QMutexLocker lock(&m_mutex);
    return m_users;
}

namespace {
// A heartbeat counts while it is less than 60 seconds old; an unreadable time never counts.
bool heartbeat_fresh(const QString& stamp, const QDateTime& now) {
    // A stamp in any other format parses as invalid and is never fresh. For example, a stamp of
    // 10:00:00 is fresh at 10:00:59 (59 < 60) but stale at 10:01:00. A stamp later than now gives
    // a negative difference and counts as fresh.
    const QDateTime seen = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return seen.isValid() && seen.secsTo(now) < 60;
}
}  // namespace

// The time is taken before locking. Stale entries are erased from the shared map, and the
// survivors are returned as a copy made under the lock.
QMap<QString, QString> OnlineUsers::prune() {
    const QDateTime now = now_local();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_users.begin(); it != m_users.end();) {
        if (heartbeat_fresh(it.value(), now))
            ++it;
        else
            it = m_users.erase(it);
    }
    return m_users;
}

// Filters like prune but removes nothing, which is why it can be const and used by readers that
// must not change the map.
QMap<QString, QString> OnlineUsers::online() const {
    const QDateTime now = now_local();
    QMap<QString, QString> fresh;
    QMutexLocker lock(&m_mutex);
    for (auto it = m_users.begin(); it != m_users.end(); ++it)
        if (heartbeat_fresh(it.value(), now)) fresh.insert(it.key(), it.value());
    return fresh;
}

void OnlineUsers::clear() {
    QMutexLocker lock(&m_mutex);
    m_users.clear();
}

SyncResponse route_heartbeat(const SyncCall& call) {
    const QString stamp = get_sync_stamp();
    const std::string user = query_value(call.query, "user").value_or(std::string());
    // A call without a user, or a server with no OnlineUsers, records nothing. It still gets
    // success and the server time.
    if (!user.empty() && call.context.online_users)
        call.context.online_users->touch(from_std(user), stamp);
    json body;
    body["success"] = true;
    body["server_time"] = to_std(stamp);
    return json_reply(200, to_std(json_dumps(body)));
}

SyncResponse route_online_users(const SyncCall& call) {
    json users = json::object();
    if (call.context.online_users) {
        // prune is used rather than online, so each listing also drops stale users from the shared
        // map.
        const QMap<QString, QString> kept = call.context.online_users->prune();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            users[to_std(it.key())] = to_std(it.value());
    }
    json body;
    body["online_users"] = users;
    return json_reply(200, to_std(json_dumps(body)));
}
