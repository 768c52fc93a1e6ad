// How often the knowledge search puts the answer to a natural question among its first three
// results, over six policy documents of the kind a village office imports: the keyword search
// alone, and with the ranked results behind it. Prints both rates.
#include "assistant/knowledge_base.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

namespace {
struct Question {
    const char* text;
    const char* document;
    const char* answer;  // a phrase of the chunk that answers it
};

const char* const SUBSISTENCE = "最低生活保障办理指南";
const char* const ELDERLY = "高龄津贴发放办法";
const char* const RESIDENCE = "居住证明办理流程";
const char* const CONSCRIPTION = "征兵工作通知";

// Asked the way a villager asks at the counter, not in the documents' words.
const Question QUESTIONS[] = {
    {"低保申请需要什么条件", SUBSISTENCE, "申请条件"},
    {"申请低保要带哪些材料", SUBSISTENCE, "所需材料"},
    {"低保多久能批下来", SUBSISTENCE, "10个工作日"},
    {"农村低保标准是每月多少钱", SUBSISTENCE, "620元"},
    {"家里有车还能吃低保吗", SUBSISTENCE, "机动车"},
    {"低保户找到工作后还能领吗", SUBSISTENCE, "渐退期"},
    {"80岁老人每个月能领多少高龄补贴", ELDERLY, "每人每月100元"},
    {"高龄津贴怎么申请", ELDERLY, "申领程序"},
    {"高龄津贴是按月发还是按季度发", ELDERLY, "按季度发放"},
    {"老人去世了津贴怎么办", ELDERLY, "停发"},
    {"高龄津贴生存认证怎么做", ELDERLY, "人脸识别"},
    {"九十岁老人补贴标准", ELDERLY, "200元"},
    {"高龄津贴 标准", ELDERLY, "津贴标准"},
    {"开居住证明需要带什么材料", RESIDENCE, "身份证原件"},
    {"居住证明有效期多久", RESIDENCE, "有效期为3个月"},
    {"外地租房的人能开居住证明吗", RESIDENCE, "租赁合同"},
    {"办居住证明要收费吗", RESIDENCE, "不收取任何费用"},
    {"居住证明几天能办好", RESIDENCE, "3个工作日"},
    {"兵役登记什么时候截止", CONSCRIPTION, "6月30日"},
    {"大学生当兵年龄可以放宽到多少岁", CONSCRIPTION, "24周岁"},
    {"参军体检身高有什么要求", CONSCRIPTION, "160厘米"},
    {"义务兵家属有什么优待", CONSCRIPTION, "优待金"},
    {"征兵报名截止时间是哪天", CONSCRIPTION, "2月10日"},
    {"女生可以参加兵役登记吗", CONSCRIPTION, "自愿参加"},
    {"不去兵役登记会怎么样", CONSCRIPTION, "依法予以处罚"},
    {"征兵 体检", CONSCRIPTION, "体格检查"},
};

bool answered(const QList<KnowledgeChunk>& top, const Question& question) {
    for (const KnowledgeChunk& chunk : top)
        if (chunk.doc_name == QString::fromUtf8(question.document) &&
            chunk.content.contains(QString::fromUtf8(question.answer)))
            return true;
    return false;
}
}  // namespace

class TstKnowledgeHitRate : public QObject {
    Q_OBJECT

private slots:
    void top_three_hit_rates() {
        TestDataDir env;
        QDir().mkpath(env.data_dir());
        const KnowledgeBase kb(env.db_path());
        const QString data = QStringLiteral(KNOWLEDGE_DATA_DIR);
        const QList<QPair<const char*, const char*>> documents = {
            {"subsistence_allowance.txt", SUBSISTENCE},
            {"elderly_allowance.txt", ELDERLY},
            {"residence_certificate.md", RESIDENCE},
            {"conscription.txt", CONSCRIPTION},
            // Two more of the same office, sharing much of the wording, that answer none of the
            // questions.
            {"special_support.txt", "特困人员救助供养办法"},
            {"medical_insurance.txt", "城乡居民医保参保缴费通知"}};
        for (const auto& [file, name] : documents) {
            const OpResult result =
                kb.import_document(data + QLatin1Char('/') + file, QString::fromUtf8(name));
            QVERIFY2(result.ok, qPrintable(result.message));
        }
        int keyword_hits = 0, combined_hits = 0, total = 0;
        for (const Question& question : QUESTIONS) {
            const QString text = QString::fromUtf8(question.text);
            const bool by_keyword = answered(kb.keyword_search(text, 3), question);
            const bool combined = answered(kb.search(text, 3), question);
            // The keyword results come first, so whatever they answer stays answered.
            QVERIFY2(combined || !by_keyword, question.text);
            keyword_hits += by_keyword;
            combined_hits += combined;
            ++total;
            if (!combined) qInfo("未命中：%s", question.text);
        }
        qInfo("前3条命中率：关键词检索 %d/%d（%.0f%%），加排序检索 %d/%d（%.0f%%）", keyword_hits,
              total, 100.0 * keyword_hits / total, combined_hits, total,
              100.0 * combined_hits / total);
        QVERIFY2(combined_hits * 4 >= total * 3, "the ranked search answers fewer than 3 in 4");
    }
};

QTEST_GUILESS_MAIN(TstKnowledgeHitRate)
#include "tst_knowledge_hit_rate.moc"
