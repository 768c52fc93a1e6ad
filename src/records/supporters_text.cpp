/*
 * Summarises, reads and writes the supporters column's JSON list. The display summary streams the
 * text through a SAX handler that counts the top-level entries and catches the first entry's
 * "name" without building a document. Only when that name is not text is the value parsed in full,
 * so the name can be shown as its JSON text. parse_supporters and supporters_json convert between
 * the stored text and Supporter values, and add_supporter keeps non-empty ID numbers unique within
 * a list.
 */
#include "records/supporters_text.h"

#include "core/json_text.h"

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::ordered_json;

const QString NONE = QStringLiteral("无");
const QString UNKNOWN = QStringLiteral("未知");

// Reads a stored value in one pass without building a document: whether it is a JSON list,
// how many entries it has and the "name" of the first (the last "name" key wins, as in a
// parsed object). A list of a few thousand rows is summarised this way on every listing.
class SummarySax : public nlohmann::json_sax<json> {
public:
    // Depth is 0 outside the value, 1 inside the top-level list and 2 inside one of its entries;
    // count counts each value or container that starts at depth 1, so [{"name":"A"},3,[1]] gives
    // 3.
    bool is_array = false;
    std::size_t count = 0;
    bool first_is_object = false;
    std::optional<std::string> name;
    bool name_not_text = false;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& text) override {
        // A string at depth 2 that follows the armed "name" key is the name; a later "name" key in
        // the same object overwrites it and clears name_not_text.
        if (m_name_next && m_depth == 2) {
            name = text;
            name_not_text = false;
            m_name_next = false;
            return true;
        }
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        // Only the first entry can set first_is_object, so [3,{"name":"A"}] leaves it false and
        // the summary shows "未知".
        if (m_depth == 1 && ++count == 1) first_is_object = true;
        return open();
    }
    bool key(string_t& text) override {
        // Only a "name" key directly inside the first entry, when that entry is an object, arms
        // the next value; any other key disarms it.
        m_name_next = m_depth == 2 && count == 1 && first_is_object && text == "name";
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        // A top-level object or scalar leaves is_array false, and the display then shows "无".
        if (m_depth == 0) is_array = true;
        if (m_depth == 1) ++count;
        return open();
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // Returning false stops sax_parse, which then reports failure, and
        // format_supporters_display falls back to "无".
        return false;
    }

private:
    bool value() {
        if (m_name_next && m_depth == 2) {
            name_not_text = true;  // a name that is not text: shown as its JSON text
            m_name_next = false;
        }
        // Scalars at depth 1 are list entries and count like objects and lists.
        if (m_depth == 1) ++count;
        return true;
    }
    bool open() {
        // A "name" whose value is an object or a list is also not text and sends the display to
        // the full parse.
        if (m_name_next && m_depth == 2) name_not_text = true, m_name_next = false;
        ++m_depth;
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }
    int m_depth = 0;
    bool m_name_next = false;
};

// Entries that are not objects, or have no "name", read as "未知"; a name that is not a string is
// shown as its dumped JSON text.
QString entry_name(const json& entry) {
    if (!entry.is_object()) return UNKNOWN;
    const auto it = entry.find("name");
    if (it == entry.end()) return UNKNOWN;
    return it->is_string() ? from_std(it->get<std::string>()) : json_dumps(*it);
}

// The rare case of a name that is not text, from a parsed document.
QString summary_from_document(const QByteArray& utf8) {
    // Parsing with exceptions off turns invalid text into a discarded value, which reads as "无".
    const auto parsed =
        json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array() || parsed.empty()) return NONE;
    const QString first = entry_name(parsed.front());
    if (parsed.size() == 1) return first;
    return first + QStringLiteral("等") + QString::number(parsed.size()) + QStringLiteral("人");
}
}  // namespace

QString format_supporters_display(const QString& supporters_json) {
    if (supporters_json.trimmed().isEmpty()) return NONE;
    const QByteArray utf8 = supporters_json.toUtf8();
    SummarySax summary;
    if (!json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &summary)) return NONE;
    if (!summary.is_array || summary.count == 0) return NONE;
    // Only this case builds a full document, since the streaming pass cannot keep a non-text
    // name's JSON form.
    if (summary.name_not_text) return summary_from_document(utf8);
    const QString first =
        summary.first_is_object && summary.name ? QString::fromStdString(*summary.name) : UNKNOWN;
    if (summary.count == 1) return first;
    // With three entries whose first is named "张三", the result is "张三等3人".
    return first + QStringLiteral("等") + QString::number(summary.count) + QStringLiteral("人");
}

const QStringList& SUPPORTER_RELATIONS() {
    static const QStringList relations{
        QStringLiteral("父亲"),     QStringLiteral("母亲"),     QStringLiteral("儿子"),
        QStringLiteral("女儿"),     QStringLiteral("配偶"),     QStringLiteral("兄弟姐妹"),
        QStringLiteral("祖父母"),   QStringLiteral("外祖父母"), QStringLiteral("孙子女"),
        QStringLiteral("外孙子女"), QStringLiteral("其他")};
    return relations;
}

QList<Supporter> parse_supporters(const QString& supporters_json) {
    QList<Supporter> supporters;
    if (supporters_json.trimmed().isEmpty()) return supporters;
    const auto parsed = json_loads(supporters_json);
    // A failed load or a value that is not a list gives an empty list, never an error.
    if (!parsed || !parsed->is_array()) return supporters;
    auto text = [](const json& entry, const char* key) {
        const auto it = entry.find(key);
        return it != entry.end() && it->is_string() ? from_std(it->get<std::string>()) : QString();
    };
    for (const json& entry : *parsed) {
        if (!entry.is_object()) continue;
        supporters << Supporter{text(entry, "name"), text(entry, "idcard"),
                                text(entry, "relation")};
    }
    return supporters;
}

QString supporters_json(const QList<Supporter>& supporters) {
    json list = json::array();
    for (const Supporter& supporter : supporters) {
        json entry = json::object();
        entry["name"] = to_std(supporter.name);
        entry["idcard"] = to_std(supporter.idcard);
        entry["relation"] = to_std(supporter.relation);
        list.push_back(std::move(entry));
    }
    return json_dumps(list);
}

bool add_supporter(QList<Supporter>& supporters, const Supporter& supporter) {
    // Supporters with an empty ID number are never compared, so any number of them can be
    // appended.
    if (!supporter.idcard.isEmpty())
        for (const Supporter& listed : supporters)
            if (listed.idcard == supporter.idcard) return false;
    supporters << supporter;
    return true;
}
