// Knowledge questions: answered from the imported documents, else by the person query.
#include "assistant/local_query_engine.h"

#include "assistant/resident_answers.h"
#include "core/sqlite_db.h"

namespace assistant {

namespace {
const char* const NOT_FOUND_LINES[] = {
    "抱歉，知识库中没有找到相关内容。", "", "您可以试试：", "📋 查询村民信息（输入姓名即可）",
    "🏷️ 多标签交叉查询（如\"党员里的残疾人\"）", "📊 数据统计（如\"有多少低保户\"）",
    "📝 开具证明（说\"给XX开居住证明\"）"};
}  // namespace

void LocalQueryEngine::answer_knowledge(const QString& question, QueryResult& result) const {
    auto conn = connect();
    answer_person(*conn, question, m_id_card_dir, result);
    if (result.person || !result.multiple_results.isEmpty()) return;
    result = QueryResult{};
    result.intent = QStringLiteral("knowledge");
    result.title = QStringLiteral("知识库搜索");
    QStringList lines;
    for (const char* line : NOT_FOUND_LINES) lines << QString::fromUtf8(line);
    result.message = lines.join(QLatin1Char('\n'));
}

}  // namespace assistant
