#pragma once
// The answer of the assistant 知禾: one structured record per question that the chat window
// renders and the command line prints as JSON. The JSON key names are fixed; a part that does
// not apply to an answer is null (or an empty list), and the parts that belong to one kind of
// answer only (chat reply, certificate, cross query, knowledge, moved-out children, family
// relations) are left out entirely.
//
// The types live in their own namespace: the residents area has a PersonTag of its own.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace assistant {

// A resident as the answer shows it; every value the column's text, empty when empty.
struct PersonInfo {
    qint64 id = 0;
    QString name, idcard, gender, birth_date, phone, house_no, relation, family_count,
        grid_worker, group_id;
};

struct HouseholdInfo {
    QString head_name, phone, house_no, family_count;
};

// An identity tag: the register (table) a person is listed in, with its badge colour.
struct PersonTag {
    QString name;
    QString color;  // "#rrggbb"
    QString table;
};

struct IdCardInfo {
    QString idcard;
    QString front_photo;  // full path of an existing file, empty when missing
    QString back_photo;
    bool has_photo = false;
};

struct StatItem {
    QString label;
    qint64 count = 0;
    QString table;
};

// One of several residents that matched a name, for the clerk to choose from.
struct ResidentChoice {
    qint64 id = 0;
    QString name, idcard, house_no, relation;
};

struct MovedOutChildRow {
    qint64 id = 0;
    QString name, gender, phone, current_address, relation;
};

struct FamilyRelationRow {
    qint64 id = 0;
    QString household_id_1, household_name_1, household_id_2, household_name_2, relation_type,
        description;
};

struct CrossPerson {
    qint64 id = 0;
    QString name, idcard, gender, phone, house_no, relation;
    QList<PersonTag> tags;
};

struct CrossQueryResult {
    QStringList labels;  // standard label names
    QList<CrossPerson> persons;
    qint64 count = 0;  // distinct ID numbers in the intersection
    QString message;
};

struct CertificateOutcome {
    QString person_name;
    QString template_name;
    std::optional<QString> output_path;  // nothing when no file was generated
    QString message;
    bool no_template = false;  // no template or no person could be matched
};

struct KnowledgeAnswer {
    QString query;
    QList<QPair<QString, QString>> results;  // (document name, chunk text)
    QString answer;
};

// A certificate template as the engine uses it (from cert_template).
struct CertTemplateInfo {
    qint64 id = 0;
    QString name;
    QString file_path;
    QStringList variables;
};

struct QueryResult {
    QString intent;  // chat, certificate, cross_query, household, stats, idcard, tag, knowledge,
                     // person; unknown only for empty input
    QString title;
    std::optional<PersonInfo> person;
    std::optional<HouseholdInfo> household;
    QList<PersonInfo> family_members;
    QList<PersonTag> tags;
    std::optional<QList<StatItem>> stats;
    std::optional<IdCardInfo> idcard;
    QList<ResidentChoice> multiple_results;
    QString message;
    std::optional<QString> chat_reply;
    std::optional<CertificateOutcome> certificate;
    std::optional<CrossQueryResult> cross_query;
    std::optional<KnowledgeAnswer> knowledge;
    std::optional<QList<MovedOutChildRow>> moved_out_children;
    std::optional<QList<FamilyRelationRow>> family_relations;
};

// The JSON form of the answer and of each of its parts, with the fixed key names.
nlohmann::ordered_json to_json(const PersonInfo& person);
nlohmann::ordered_json to_json(const HouseholdInfo& household);
nlohmann::ordered_json to_json(const PersonTag& tag);
nlohmann::ordered_json to_json(const IdCardInfo& card);
nlohmann::ordered_json to_json(const StatItem& item);
nlohmann::ordered_json to_json(const ResidentChoice& choice);
nlohmann::ordered_json to_json(const MovedOutChildRow& child);
nlohmann::ordered_json to_json(const FamilyRelationRow& relation);
nlohmann::ordered_json to_json(const CrossPerson& person);
nlohmann::ordered_json to_json(const CrossQueryResult& cross);
nlohmann::ordered_json to_json(const CertificateOutcome& outcome);
nlohmann::ordered_json to_json(const KnowledgeAnswer& answer);
nlohmann::ordered_json to_json(const QueryResult& result);

// TAG_COLORS: the badge colour of a tag, "#64748b" for a tag without one of its own.
QString tag_color(const QString& tag);

}  // namespace assistant
