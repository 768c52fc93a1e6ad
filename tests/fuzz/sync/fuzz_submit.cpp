// JSON bodies of POST /api/submit against a real database: no input may crash the decision,
// leave a transaction open, or touch accounts and settings.
#include "core/database.h"
#include "core/paths.h"
#include "core/schema.h"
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
    const nlohmann::ordered_json body =
        nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (body.is_discarded()) return 0;
    const SyncJsonAnswer answer = handle_sync_submit(body);
    if (answer.status != 200 && answer.status != 400 && answer.status != 403 &&
        answer.status != 500)
        std::abort();
    // The answer is always JSON.
    if (nlohmann::json::parse(answer.json_text, nullptr, false).is_discarded()) std::abort();
    if (accounts_and_settings() != before) std::abort();
    return 0;
}
