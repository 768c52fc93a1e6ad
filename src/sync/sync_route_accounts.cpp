// POST /api/auth (a sub-account signs in from its PC; no key needed) and GET /api/sub_users.
#include "core/json_text.h"
#include "core/password_hash.h"
#include "core/sqlite_db.h"
#include "sync/peer_json.h"
#include "sync/serving_db.h"
#include "sync/sync_routes.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// The account columns that may leave the master: never the password.
json account_json(const DbRow& row) {
    json item;
    for (int i = 0; i < row.size(); ++i) {
        const QString& name = row.names().at(i);
        if (name == QLatin1String("password")) continue;
        const QVariant& v = row[i];
        if (v.isNull())
            item[to_std(name)] = nullptr;
        else if (v.typeId() == QMetaType::LongLong)
            item[to_std(name)] = v.toLongLong();
        else
            item[to_std(name)] = to_std(v.toString());
    }
    return item;
}
}  // namespace

SyncResponse route_auth(const SyncCall& call) {
    const json body = parse_peer_json_object(call.request.body);
    const QString username = body_text(body, "username");
    const QString password = body_text(body, "password");
    if (username.isEmpty() || password.isEmpty())
        return json_reply(400, fail_json(QStringLiteral("缺少用户名或密码")));
    const auto row = serving_connection().query_one(
        QStringLiteral("SELECT id, username, password, role, parent_id, enabled_modules, "
                       "is_active FROM sys_user WHERE username=?"),
        {username});
    if (!row) return json_reply(200, fail_json(QStringLiteral("用户不存在，请在主账号创建该子账号")));
    // The password is checked before the account state, so a disabled account does not tell
    // a guesser that the name exists with some other password.
    if (!verify_password(row->text(QStringLiteral("password")), password))
        return json_reply(200, fail_json(QStringLiteral("密码错误")));
    const QVariant active = (*row)[QStringLiteral("is_active")];
    if (!active.isNull() && active.toString() == QLatin1String("0"))
        return json_reply(200, fail_json(QStringLiteral("账号已被禁用，请联系主账号管理员")));
    json out;
    out["success"] = true;
    out["user"] = account_json(*row);
    return json_reply(200, to_std(json_dumps(out)));
}

SyncResponse route_sub_users(const SyncCall&) {
    const DbRows found = serving_connection().query(QStringLiteral(
        "SELECT id, username, role, parent_id, enabled_modules, is_active FROM sys_user "
        "WHERE role='sub_user' ORDER BY id"));
    json list = json::array();
    for (const DbRow& row : found) list.push_back(account_json(row));
    json body;
    body["count"] = list.size();
    body["data"] = list;
    return json_reply(200, to_std(json_dumps(body)));
}
