// JSON bodies of POST /api/submit against a real database, through the peer JSON parser: no
// input may crash the parse or the decision, leave a transaction open, or touch accounts,
// settings or the audit queue's targets.
#include "core/database.h"
#include "core/paths.h"
#include "core/schema.h"
#include "sync/peer_json.h"
#include "sync/sync_error.h"
#include "sync/sync_submit.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace {
void setup() {
    static int argc = 1;
    static char name[] = "fuzz_submit";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // A RAM-backed folder keeps one request per input fast.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/hlt-fuzz-XXXXXX")
                                                       : QDir::tempPath() + "/hlt-fuzz-XXXXXX");
    set_data_dir_override(dir.path() + "/data");
    init_db();
    open_db()->exec("INSERT INTO resident (name, idcard, phone) VALUES ('张三', '110', '138')");
}

int accounts_and_settings() {
    auto conn = open_db();
    return conn
        ->scalar(
            "SELECT (SELECT COUNT(*) FROM sys_user) * 1000 + (SELECT COUNT(*) FROM sys_config)")
        .toInt();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int before = accounts_and_settings();
    nlohmann::ordered_json body;
    try {
        body = parse_peer_json_object(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const SyncError& e) {
        if (e.kind != SyncError::Kind::BadRequest) std::abort();
        return 0;
    }
    static auto conn = open_db();
    const SyncJsonAnswer answer = handle_sync_submit(*conn, body);
    if (answer.status != 200 && answer.status != 400 && answer.status != 403 &&
        answer.status != 500)
        std::abort();
    if (conn->in_transaction()) std::abort();
    // The answer is always JSON.
    if (nlohmann::json::parse(answer.json_text, nullptr, false).is_discarded()) std::abort();
    if (accounts_and_settings() != before) std::abort();
    // Nothing ever enters the audit queue aimed at a table outside the registers and forms.
    if (conn->scalar("SELECT COUNT(*) FROM pending_data WHERE table_name IN "
                     "('sys_user', 'sys_config', 'pending_data', 'sys_log')")
            .toInt() != 0)
        std::abort();
    return 0;
}
