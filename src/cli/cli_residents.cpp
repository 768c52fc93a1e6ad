// derive-households and resident-detail.
#include "cli/cli.h"

#include "core/database.h"
#include "core/json_text.h"
#include "core/schema.h"
#include "residents/family_links.h"
#include "residents/household_derivation.h"
#include "residents/id_card_photos.h"
#include "residents/person_tags.h"

#include <nlohmann/json.hpp>

// No arguments are accepted. On failure the details are written to sync_log.txt, and only a
// pointer to it is printed.
int cli_derive_households(CliArgs& args) {
    if (!args.args.isEmpty())
        return cli_fail(QStringLiteral("derive-households 不接受参数"), CLI_USAGE);
    init_db();
    const HouseholdSyncStats stats = sync_all_households();
    if (!stats.ok) return cli_fail(QStringLiteral("居户档案同步失败，详见 sync_log.txt"));
    nlohmann::ordered_json out;
    // The counts of house numbers, inserted records and updated records are printed as given by
    // sync_all_households.
    out["house_numbers"] = stats.house_numbers;
    out["inserted"] = stats.inserted;
    out["updated"] = stats.updated;
    cli_print_json(out);
    return CLI_OK;
}

namespace {
// One family member as a JSON object: id, name, ID card number, gender, relation, phone and house
// number.
nlohmann::ordered_json member_json(const FamilyMember& member) {
    return {{"id", member.id},
            {"name", to_std(member.name)},
            {"idcard", to_std(member.idcard)},
            {"gender", to_std(member.gender)},
            {"relation", to_std(member.relation)},
            {"phone", to_std(member.phone)},
            {"house_no", to_std(member.house_no)}};
}
}  // namespace

int cli_resident_detail(CliArgs& args) {
    bool ok = false;
    // value(0) returns an empty string when no argument is given, so toLongLong fails and the
    // usage message is shown.
    const qint64 id = args.args.value(0).toLongLong(&ok);
    if (args.args.size() != 1 || !ok)
        return cli_fail(QStringLiteral("用法: resident-detail 居民ID"), CLI_USAGE);
    init_db();
    auto conn = open_db();
    // SELECT * puts every resident column in the output, as text keyed by column name, in the
    // row's column order.
    const auto row = conn->query_one(QStringLiteral("SELECT * FROM resident WHERE id=?"), {id});
    if (!row) return cli_fail(QStringLiteral("未找到该居民记录"));
    nlohmann::ordered_json out;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (int i = 0; i < row->size(); ++i) fields[to_std(row->names()[i])] = to_std(row->text(i));
    out["resident"] = fields;
    nlohmann::ordered_json tags = nlohmann::ordered_json::array();
    // Tags are looked up from the row's ID card number, name and gender, not from the resident id.
    for (const PersonTag& tag :
         resident_tags(*conn, row->text("idcard"), row->text("name"), row->text("gender")))
        tags.push_back(to_std(tag.tag));
    out["tags"] = tags;
    nlohmann::ordered_json family = nlohmann::ordered_json::array();
    // Family members are found by the trimmed house number, so surrounding spaces in the stored
    // value do not break the match.
    for (const FamilyMember& member :
         family_by_normalised_house_no(*conn, row->text("house_no").trimmed()))
        family.push_back(member_json(member));
    out["family"] = family;
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    // Moved-out children and family relations are looked up by the resident id.
    for (const MovedOutChild& child : moved_out_children_of(*conn, id))
        children.push_back({{"id", child.id}, {"name", to_std(child.name)}});
    out["moved_out_children"] = children;
    nlohmann::ordered_json relations = nlohmann::ordered_json::array();
    for (const FamilyRelation& relation : family_relations_of(*conn, id))
        relations.push_back({{"id", relation.id},
                             {"other", to_std(relation.other_name)},
                             {"relation_type", to_std(relation.relation_type)}});
    out["family_relations"] = relations;
    const auto photos = load_id_card_photos(id);
    // When no photos are loaded, both paths are empty strings.
    out["id_card_photos"] = {
        {"front", to_std(photos ? id_card_photo_path(*photos, IdCardSide::Front) : QString())},
        {"back", to_std(photos ? id_card_photo_path(*photos, IdCardSide::Back) : QString())}};
    cli_print_json(out);
    return CLI_OK;
}
