// Knowledge questions: answered from the imported documents, else by the person query.
#include "assistant/knowledge_base.h"
#include "assistant/local_query_engine.h"
#include "assistant/resident_answers.h"
#include "core/sqlite_db.h"

namespace assistant {

namespace {
constexpr int MAX_RESULTS = 5;
constexpr int CHUNKS_PER_DOCUMENT = 3;
constexpr int SHOWN_CHARACTERS = 300;

const char* const NOT_FOUND_LINES[] = {
    "抱歉，知识库中没有找到相关内容。", "", "您可以试试：", "📋 查询村民信息（输入姓名即可）",
    "🏷️ 多标签交叉查询（如\"党员里的残疾人\"）", "📊 数据统计（如\"有多少低保户\"）",
    "📝 开具证明（说\"给XX开居住证明\"）"};

// The first `count` characters (code points) and "..." when the text is longer.
QString shortened(const QString& text, int count) {
    qsizetype end = 0;
    for (int seen = 0; end < text.size() && seen < count; ++seen)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return end < text.size() ? text.left(end) + QStringLiteral("...") : text;
}

// Per document in order of first appearance: a heading line, up to three of its chunks, an
// empty line.
QString compose_answer(const QList<KnowledgeChunk>& chunks) {
    QStringList documents;
    for (const KnowledgeChunk& chunk : chunks)
        if (!documents.contains(chunk.doc_name)) documents << chunk.doc_name;
    QStringList lines;
    for (const QString& document : documents) {
        lines << QStringLiteral("📖 根据知识库中的「%1」，为您找到以下信息：").arg(document);
        int shown = 0;
        for (const KnowledgeChunk& chunk : chunks)
            if (chunk.doc_name == document && shown++ < CHUNKS_PER_DOCUMENT)
                lines << shortened(chunk.content, SHOWN_CHARACTERS);
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}
}  // namespace

KnowledgeBase& LocalQueryEngine::knowledge_base() const {
    std::call_once(m_knowledge_once,
                   [this] { m_knowledge = std::make_unique<KnowledgeBase>(m_db_path); });
    return *m_knowledge;
}

void LocalQueryEngine::answer_knowledge(const QString& question, QueryResult& result) const {
    // A failing search is printed by the knowledge base and gives no chunk.
    const QList<KnowledgeChunk> chunks = knowledge_base().search(question, MAX_RESULTS);
    if (!chunks.isEmpty()) {
        result.intent = QStringLiteral("knowledge");
        result.title = QStringLiteral("知识库搜索结果");
        KnowledgeAnswer answer{question, {}, compose_answer(chunks)};
        for (const KnowledgeChunk& chunk : chunks) answer.results.append({chunk.doc_name, chunk.content});
        result.message = answer.answer;
        result.knowledge = answer;
        return;
    }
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
