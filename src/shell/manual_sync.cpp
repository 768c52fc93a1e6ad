#include "shell/manual_sync.h"

OpResult run_manual_sync(AppContext&) {
    // The sync client is not part of this program yet.
    return {false, QStringLiteral("同步功能尚未启用")};
}
