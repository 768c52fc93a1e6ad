/*
 * Turns the assistant's answer records into ordered JSON and gives identity tags their badge
 * colours. Each record type has its own to_json. The list and optional_json helpers send list
 * items and optional parts back through those overloads, and the QueryResult overload builds the
 * whole answer from them. ordered_json keeps insertion order, so keys appear in the output in the
 * order written here.
 */
#include "assistant/query_result.h"

#include "core/json_text.h"

#include <nlohmann/json.hpp>

namespace assistant {

namespace {
using Json = nlohmann::ordered_json;

// clang-format off
const std::pair<const char*, const char*> TAG_COLORS[] = {
    {"党员", "#dc2626"}, {"发展对象", "#f59e0b"}, {"两委干部", "#7c3aed"}, {"村民代表", "#0891b2"},
    {"低保户", "#ea580c"}, {"特困供养户", "#b45309"}, {"残疾人", "#be185d"}, {"高龄老人", "#65a30d"},
    {"脱贫户", "#16a34a"}, {"监测户", "#ca8a04"}, {"雨露计划", "#0d9488"}, {"公益岗", "#4f46e5"},
    {"临时救助", "#dc2626"}, {"务工", "#0284c7"}, {"退役军人", "#1e40af"}, {"现役军人", "#1d4ed8"},
    {"应征入伍", "#2563eb"}, {"学生", "#059669"}, {"妇女", "#db2777"},
};
// clang-format on

Json text(const QString& value) { return to_std(value); }

// Each element goes through the to_json overload for its type. An empty list gives [] rather than
// null.
template <typename T>
Json list(const QList<T>& items) {
    Json out = Json::array();
    for (const T& item : items) out.push_back(to_json(item));
    return out;
}

// An absent value gives a default-constructed Json, which is null.
template <typename T>
Json optional_json(const std::optional<T>& value) {
    return value ? to_json(*value) : Json();
}
}  // namespace

Json to_json(const HouseholdInfo& household) {
    return Json{{"head_name", text(household.head_name)},
                {"phone", text(household.phone)},
                {"house_no", text(household.house_no)},
                {"family_count", text(household.family_count)}};
}

// has_photo stays a JSON boolean, not text.
Json to_json(const IdCardInfo& card) {
    return Json{{"idcard", text(card.idcard)},
                {"front_photo", text(card.front_photo)},
                {"back_photo", text(card.back_photo)},
                {"has_photo", card.has_photo}};
}

// count is written as a JSON number, while label and table are strings.
Json to_json(const StatItem& item) {
    return Json{{"label", text(item.label)}, {"count", item.count}, {"table", text(item.table)}};
}

Json to_json(const ResidentChoice& choice) {
    return Json{{"id", choice.id},
                {"name", text(choice.name)},
                {"idcard", text(choice.idcard)},
                {"house_no", text(choice.house_no)},
                {"relation", text(choice.relation)}};
}

Json to_json(const MovedOutChildRow& child) {
    return Json{{"id", child.id},
                {"name", text(child.name)},
                {"gender", text(child.gender)},
                {"phone", text(child.phone)},
                {"current_address", text(child.current_address)},
                {"relation", text(child.relation)}};
}

Json to_json(const FamilyRelationRow& relation) {
    return Json{{"id", relation.id},
                {"household_id_1", text(relation.household_id_1)},
                {"household_name_1", text(relation.household_name_1)},
                {"household_id_2", text(relation.household_id_2)},
                {"household_name_2", text(relation.household_name_2)},
                {"relation_type", text(relation.relation_type)},
                {"description", text(relation.description)}};
}

Json to_json(const CrossPerson& person) {
    return Json{{"id", person.id},
                {"name", text(person.name)},
                {"idcard", text(person.idcard)},
                {"gender", text(person.gender)},
                {"phone", text(person.phone)},
                {"house_no", text(person.house_no)},
                {"relation", text(person.relation)},
                {"tags", list(person.tags)}};
}

// output_path is null when no file was generated, and no_template is a boolean.
Json to_json(const CertificateOutcome& outcome) {
    return Json{{"person_name", text(outcome.person_name)},
                {"template_name", text(outcome.template_name)},
                {"output_path", outcome.output_path ? text(*outcome.output_path) : Json()},
                {"message", text(outcome.message)},
                {"no_template", outcome.no_template}};
}

// Each (document, chunk) pair becomes a two-element array, so two hits give [[doc, chunk], [doc,
// chunk]] under results.
Json to_json(const KnowledgeAnswer& answer) {
    Json results = Json::array();
    for (const auto& [document, chunk] : answer.results)
        results.push_back(Json::array({text(document), text(chunk)}));
    return Json{{"query", text(answer.query)},
                {"results", std::move(results)},
                {"answer", text(answer.answer)}};
}

// Every field except id is written as a string, empty when the column was empty.
Json to_json(const PersonInfo& person) {
    return Json{{"id", person.id},
                {"name", text(person.name)},
                {"idcard", text(person.idcard)},
                {"gender", text(person.gender)},
                {"birth_date", text(person.birth_date)},
                {"phone", text(person.phone)},
                {"house_no", text(person.house_no)},
                {"relation", text(person.relation)},
                {"family_count", text(person.family_count)},
                {"grid_worker", text(person.grid_worker)},
                {"group_id", text(person.group_id)}};
}

Json to_json(const PersonTag& tag) {
    return Json{{"name", text(tag.name)}, {"color", text(tag.color)}, {"table", text(tag.table)}};
}

// The labels are copied one by one into a JSON array of strings. Each person carries its own tag
// list through the CrossPerson overload.
Json to_json(const CrossQueryResult& cross) {
    Json labels = Json::array();
    for (const QString& label : cross.labels) labels.push_back(text(label));
    return Json{{"labels", std::move(labels)},
                {"persons", list(cross.persons)},
                {"count", cross.count},
                {"message", text(cross.message)}};
}

// These ten keys are always present. stats is null when unset but [] when the statistics ran and
// counted nothing, so a reader can tell the two cases apart.
Json to_json(const QueryResult& result) {
    Json out{{"intent", text(result.intent)},
             {"title", text(result.title)},
             {"person", optional_json(result.person)},
             {"household", optional_json(result.household)},
             {"family_members", list(result.family_members)},
             {"tags", list(result.tags)},
             {"stats", result.stats ? list(*result.stats) : Json()},
             {"idcard", optional_json(result.idcard)},
             {"multiple_results", list(result.multiple_results)},
             {"message", text(result.message)}};
    // The answer-specific parts are appended after message only when set, so an absent part has no
    // key at all rather than a null.
    if (result.chat_reply) out["chat_reply"] = text(*result.chat_reply);
    if (result.certificate) out["certificate"] = to_json(*result.certificate);
    if (result.cross_query) out["cross_query"] = to_json(*result.cross_query);
    if (result.knowledge) out["knowledge"] = to_json(*result.knowledge);
    if (result.moved_out_children) out["moved_out_children"] = list(*result.moved_out_children);
    if (result.family_relations) out["family_relations"] = list(*result.family_relations);
    return out;
}

// A linear search over TAG_COLORS by exact name. An unknown or empty tag gets #64748b. Some tags
// share a colour, e.g. 党员 and 临时救助.
QString tag_color(const QString& tag) {
    for (const auto& [name, color] : TAG_COLORS)
        if (tag == QString::fromUtf8(name)) return QString::fromUtf8(color);
    return QStringLiteral("#64748b");
}

}  // namespace assistant
