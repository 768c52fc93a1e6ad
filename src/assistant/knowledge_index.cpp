#include "assistant/knowledge_index.h"

#include "core/sqlite_db.h"

#include <QSet>
#include <algorithm>

namespace {
const QString INDEX_TABLE = QStringLiteral("knowledge_fts");
// Candidates read from the index before the ones holding too few of the question's terms are
// dropped; far more than any caller asks for.
constexpr int CANDIDATES = 100;

bool is_han(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// Question words and particles: what a question adds around the words it asks about. Longest
// first, so that "是不是" goes before "是否" could split it.
const QStringList& question_words() {
    static const QStringList words = [] {
        QStringList list = {
            QStringLiteral("可不可以"), QStringLiteral("需不需要"), QStringLiteral("介绍一下"),
            QStringLiteral("解释一下"), QStringLiteral("了解一下"), QStringLiteral("为什么"),
            QStringLiteral("怎么样"),   QStringLiteral("是不是"),   QStringLiteral("能不能"),
            QStringLiteral("有没有"),   QStringLiteral("什么样"),   QStringLiteral("要不要"),
            QStringLiteral("告诉我"),   QStringLiteral("什么"),     QStringLiteral("怎么"),
            QStringLiteral("怎样"),     QStringLiteral("咋样"),     QStringLiteral("如何"),
            QStringLiteral("为何"),     QStringLiteral("哪里"),     QStringLiteral("哪个"),
            QStringLiteral("哪些"),     QStringLiteral("哪儿"),     QStringLiteral("多少"),
            QStringLiteral("是否"),     QStringLiteral("可以"),     QStringLiteral("请问"),
            QStringLiteral("帮我"),     QStringLiteral("一下"),     QStringLiteral("需要"),
            QStringLiteral("我们"),     QStringLiteral("我家"),     QStringLiteral("我想"),
            QStringLiteral("想问"),     QStringLiteral("知道"),     QStringLiteral("应该"),
            QStringLiteral("了解"),     QStringLiteral("吗"),       QStringLiteral("呢"),
            QStringLiteral("吧"),       QStringLiteral("啊"),       QStringLiteral("呀"),
            QStringLiteral("的"),       QStringLiteral("了")};
        std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return a.size() > b.size();
        });
        return list;
    }();
    return words;
}

// The terms joined by blanks: the text FTS5's own tokenizer splits back into the same terms.
QString index_text(const QString& content) {
    return knowledge_terms(content).join(QLatin1Char(' '));
}

struct IndexState {
    qint64 count = 0, max_id = 0, id_sum = 0;
    bool operator==(const IndexState& o) const {
        return count == o.count && max_id == o.max_id && id_sum == o.id_sum;
    }
};

IndexState state_of(SqliteConnection& conn, const QString& sql) {
    const auto row = conn.query_one(sql);
    if (!row) return {};
    return {(*row)[0].toLongLong(), (*row)[1].toLongLong(), (*row)[2].toLongLong()};
}

// Whether the index holds exactly the chunks of knowledge_docs. The ids of knowledge_docs only
// grow (AUTOINCREMENT), so a chunk replaced or added behind the index's back changes the sums.
bool index_in_step(SqliteConnection& conn) {
    if (!table_exists(conn, INDEX_TABLE)) return false;
    return state_of(conn, QStringLiteral("SELECT COUNT(*), COALESCE(MAX(id), 0), "
                                         "COALESCE(SUM(id), 0) FROM knowledge_docs")) ==
           state_of(conn, QStringLiteral("SELECT COUNT(*), COALESCE(MAX(rowid), 0), "
                                         "COALESCE(SUM(rowid), 0) FROM knowledge_fts"));
}

void rebuild_index(SqliteConnection& conn) {
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS knowledge_fts"));
    conn.exec(QStringLiteral("CREATE VIRTUAL TABLE knowledge_fts USING fts5(terms)"));
    DbStatement read(conn, QStringLiteral("SELECT id, content FROM knowledge_docs"));
    DbStatement write(conn,
                      QStringLiteral("INSERT INTO knowledge_fts (rowid, terms) VALUES (?, ?)"));
    while (read.step()) {
        write.bind_int64(1, read.value(0).toLongLong());
        write.bind_text(2, index_text(read.text(1)).toUtf8());
        write.run();
    }
}
}  // namespace

QStringList knowledge_terms(const QString& text) {
    QStringList terms;
    QList<char32_t> han;
    QString word;
    auto flush_han = [&] {
        if (han.size() == 1) terms << QString::fromUcs4(han.constData(), 1);
        for (int i = 0; i + 1 < han.size(); ++i)
            terms << QString::fromUcs4(han.constData() + i, 2);
        han.clear();
    };
    auto flush_word = [&] {
        if (!word.isEmpty()) terms << word;
        word.clear();
    };
    for (const char32_t c : text.toUcs4()) {
        if (is_han(c)) {
            flush_word();
            han << c;
        } else if (QChar::isLetterOrNumber(c)) {
            flush_han();
            word += QString::fromUcs4(&c, 1).toLower();
        } else {
            flush_han();
            flush_word();
        }
    }
    flush_han();
    flush_word();
    return terms;
}

QStringList knowledge_query_terms(const QString& question) {
    QString text = question;
    for (const QString& word : question_words()) text.replace(word, QStringLiteral(" "));
    QStringList distinct;
    for (const QString& term : knowledge_terms(text))
        if (!distinct.contains(term)) distinct << term;
    return distinct;
}

void ensure_knowledge_index(SqliteConnection& conn) {
    if (index_in_step(conn)) return;
    if (conn.in_transaction()) {
        rebuild_index(conn);
        return;
    }
    DbTransaction transaction(conn);
    // Another connection may have rebuilt it while this one waited for the write lock.
    if (!index_in_step(conn)) rebuild_index(conn);
    transaction.commit();
}

void index_knowledge_chunk(SqliteConnection& conn, qint64 chunk_id, const QString& content) {
    conn.exec(QStringLiteral("INSERT INTO knowledge_fts (rowid, terms) VALUES (?, ?)"),
              {chunk_id, index_text(content)});
}

void unindex_knowledge_document(SqliteConnection& conn, const QString& doc_name) {
    conn.exec(QStringLiteral("DELETE FROM knowledge_fts WHERE rowid IN "
                             "(SELECT id FROM knowledge_docs WHERE doc_name = ?)"),
              {doc_name});
}

QList<KnowledgeChunk> ranked_knowledge_chunks(SqliteConnection& conn, const QString& question,
                                              int limit) {
    QList<KnowledgeChunk> chunks;
    const QStringList terms = knowledge_query_terms(question);
    if (terms.isEmpty() || limit <= 0) return chunks;
    QStringList quoted;
    for (const QString& term : terms) quoted << QLatin1Char('"') + term + QLatin1Char('"');
    // A chunk that shares a single pair with a longer question shares a word at most, often
    // less ("请低" of "申请低保"): it is no answer.
    const int needed = std::min<int>(2, terms.size());
    const DbRows rows = conn.query(
        QStringLiteral("SELECT d.doc_name, d.content FROM knowledge_fts f "
                       "JOIN knowledge_docs d ON d.id = f.rowid "
                       "WHERE knowledge_fts MATCH ? ORDER BY bm25(knowledge_fts) LIMIT ?"),
        {quoted.join(QStringLiteral(" OR ")), CANDIDATES});
    for (const DbRow& row : rows) {
        const QStringList chunk_terms = knowledge_terms(row.text(1));
        const QSet<QString> present(chunk_terms.begin(), chunk_terms.end());
        int shared = 0;
        for (const QString& term : terms) shared += present.contains(term) ? 1 : 0;
        if (shared < needed) continue;
        chunks.append({row.text(0), row.text(1)});
        if (chunks.size() >= limit) break;
    }
    return chunks;
}
