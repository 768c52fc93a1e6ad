// Query strings, percent-decoding, Base64 and the /files/ path check. The first byte picks
// what the rest is fed to.
#include "sync/sync_protocol.h"
#include "sync/table_json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace {
// A program folder with custom_form_files holding one file, and a secret beside it.
const QString& program_dir() {
    static QTemporaryDir dir;
    static const bool made = [] {
        QDir().mkpath(dir.path() + "/custom_form_files/sub");
        QFile file(dir.path() + "/custom_form_files/a.jpg");
        file.open(QIODevice::WriteOnly);
        file.write("x");
        QFile secret(dir.path() + "/village.db");
        secret.open(QIODevice::WriteOnly);
        secret.write("secret");
        return true;
    }();
    (void)made;
    static const QString path = dir.path();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            for (const auto& [key, value] : parse_query(input))
                if (key.size() > input.size() || value.size() > input.size()) std::abort();
            query_value(input, "table");
            break;
        }
        case 1: {
            const StaticPath path = resolve_static_path(program_dir() + "/custom_form_files", input);
            if (path.result == StaticPathResult::Ok) {
                const QString root = QDir(program_dir() + "/custom_form_files").canonicalPath();
                if (!path.absolute.startsWith(root + '/')) std::abort();
            }
            break;
        }
        case 2: {
            const auto decoded = decode_base64(input);
            if (decoded && decoded->size() > input.size()) std::abort();
            break;
        }
        case 3: {
            // Every text becomes a JSON string that parses back; valid UTF-8 round-trips.
            std::string out;
            append_json_string(out, input.data(), input.size());
            const nlohmann::json parsed = nlohmann::json::parse(out);
            const QString original = QString::fromUtf8(input.data(), int(input.size()));
            if (original.toUtf8() == QByteArray::fromStdString(input) &&
                parsed.get<std::string>() != input)
                std::abort();
            break;
        }
    }
    return 0;
}
