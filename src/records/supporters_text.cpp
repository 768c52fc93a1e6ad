#include "records/supporters_text.h"

#include "core/json_text.h"

#include <nlohmann/json.hpp>

namespace {
QString entry_name(const nlohmann::ordered_json& entry) {
    if (!entry.is_object()) return QStringLiteral("未知");
    const auto it = entry.find("name");
    if (it == entry.end()) return QStringLiteral("未知");
    return it->is_string() ? from_std(it->get<std::string>()) : json_dumps(*it);
}
}  // namespace

QString format_supporters_display(const QString& supporters_json) {
    const QString none = QStringLiteral("无");
    if (supporters_json.trimmed().isEmpty()) return none;
    const auto parsed = json_loads(supporters_json);
    if (!parsed || !parsed->is_array() || parsed->empty()) return none;
    const QString first = entry_name(parsed->front());
    if (parsed->size() == 1) return first;
    return first + QStringLiteral("等") + QString::number(parsed->size()) + QStringLiteral("人");
}
