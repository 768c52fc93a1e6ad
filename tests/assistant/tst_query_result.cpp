// The JSON form of an answer: fixed key names, null or empty for parts that do not apply, and
// the parts of one kind of answer left out of the others.
#include "assistant/query_result.h"

#include <QtTest>
#include <nlohmann/json.hpp>

using namespace assistant;
using Json = nlohmann::ordered_json;

class TstQueryResult : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An answer that sets only the common parts gets exactly these keys, in this order.
    // Kind-specific keys such as certificate are absent rather than null. ordered_json keeps
    // insertion order, so the order itself is part of the check.
    void plain_answer_has_the_common_keys_only() {
        QueryResult result;
        result.intent = QStringLiteral("stats");
        result.title = QStringLiteral("数据统计");
        // The braced values fill label, count and table in that order, which the count and label
        // checks below rely on.
        result.stats = QList<StatItem>{{QStringLiteral("党员"), 3, QStringLiteral("party_member")}};
        const Json json = to_json(result);
        std::vector<std::string> keys;
        for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"intent", "title", "person", "household",
                                                  "family_members", "tags", "stats", "idcard",
                                                  "multiple_results", "message"}));
        // Unset single parts become JSON null, and unset lists become empty arrays.
        QVERIFY(json["person"].is_null());
        QVERIFY(json["idcard"].is_null());
        QCOMPARE(json["family_members"], Json::array());
        QCOMPARE(json["stats"][0]["count"].get<int>(), 3);
        QCOMPARE(json["stats"][0]["label"].get<std::string>(), std::string("党员"));
    }

    // A certificate with no output gives a null output_path. A person built from only id and name
    // still gets empty strings for the other fields, such as group_id. Setting moved_out_children
    // to an empty list makes the key appear as [] instead of being left out. Unset chat_reply,
    // cross_query and family_relations stay absent.
    void kind_specific_parts_appear_when_set() {
        QueryResult result;
        result.intent = QStringLiteral("certificate");
        result.certificate = CertificateOutcome{};
        result.certificate->no_template = true;
        result.person = PersonInfo{7, QStringLiteral("张三")};
        result.moved_out_children = QList<MovedOutChildRow>{};
        const Json json = to_json(result);
        QVERIFY(json["certificate"]["output_path"].is_null());
        QCOMPARE(json["certificate"]["no_template"].get<bool>(), true);
        QCOMPARE(json["person"]["id"].get<int>(), 7);
        QCOMPARE(json["person"]["group_id"].get<std::string>(), std::string());
        QCOMPARE(json["moved_out_children"], Json::array());
        QVERIFY(!json.contains("chat_reply"));
        QVERIFY(!json.contains("cross_query"));
        QVERIFY(!json.contains("family_relations"));
    }

    void tag_colours() {
        QCOMPARE(tag_color(QStringLiteral("党员")), QStringLiteral("#dc2626"));
        QCOMPARE(tag_color(QStringLiteral("妇女")), QStringLiteral("#db2777"));
        // A label with no colour of its own gets the shared fallback colour.
        QCOMPARE(tag_color(QStringLiteral("无此标签")), QStringLiteral("#64748b"));
    }
};

QTEST_GUILESS_MAIN(TstQueryResult)
#include "tst_query_result.moc"
