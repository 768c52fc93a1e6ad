#pragma once
// The session of a login result (see Session in core/app_context.h).

#include "core/app_context.h"

// A sub-account gets exactly its stored module list (legacy names mapped, unknown names
// dropped); a missing or unreadable list grants no register at all rather than every register.
// The administrator gets every register.
Session make_session(const QString& user, const QString& role, const QVariant& stored_modules,
                     qint64 user_id);
