/*
 * Builds a login Session: a sub_user gets its stored JSON module list, normalized; any other role
 * gets every registered module name.
 */
#include "core/session.h"

#include "core/console.h"
#include "core/enabled_modules.h"
#include "core/json_text.h"
#include "core/module_registry.h"

Session make_session(const QString& user, const QString& role, const QVariant& stored_modules,
                     qint64 user_id) {
    Session session{user, role, user_id, {}};
    if (role == QStringLiteral("sub_user")) {
        // A null stored value is treated like unreadable text: modules stay empty and a message is
        // printed.
        const auto parsed =
            stored_modules.isNull() ? std::nullopt : json_loads_list(stored_modules.toString());
        if (parsed)
            session.modules = normalize_module_list(*parsed);
        else
            console_print(QStringLiteral("[主窗口] 子账号模块列表无法读取，不显示任何业务模块"));
    } else {
        session.modules = module_names();
    }
    return session;
}
