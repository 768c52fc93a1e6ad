#pragma once
// The ranked side of the knowledge search: an SQLite FTS5 table knowledge_fts whose rows are the
// chunks of knowledge_docs (same rowid as the chunk's id) written as terms: every overlapping
// pair of Chinese characters, and every run of letters or digits. A question is cut the same
// way, without its question words, and the chunks are ranked by bm25.
//
// Chinese has no blanks between words and two characters carry most of its words (低保, 条件,
// 兵役), which is why pairs serve better than the trigrams of SQLite's own tokenizer: "低保申请
// 需要什么条件" and "申请低保的条件" share no three characters in a row.
//
// The index is kept in step with knowledge_docs by the knowledge base's import and delete, in
// the same transaction; when it is missing or does not hold the same chunks (a database written
// by an older program, a restored backup) it is rebuilt before it is searched.

#include "assistant/knowledge_base.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqliteConnection;

// The terms of a text, in order: Chinese pairs (a lone Chinese character as itself), runs of
// letters and digits lower-cased. Other characters only separate.
QStringList knowledge_terms(const QString& text);
// The distinct terms of a question after its question words and particles are taken out.
QStringList knowledge_query_terms(const QString& question);

// Creates or rebuilds the index when it is missing or out of step. Throws DbError.
void ensure_knowledge_index(SqliteConnection& conn);
// Adds one chunk under its knowledge_docs id (inside the caller's transaction).
void index_knowledge_chunk(SqliteConnection& conn, qint64 chunk_id, const QString& content);
// Removes the chunks of a document name; call before their knowledge_docs rows are deleted.
void unindex_knowledge_document(SqliteConnection& conn, const QString& doc_name);

// Chunks that hold at least two of the question's terms (or its only term), best bm25 first.
// Throws DbError.
QList<KnowledgeChunk> ranked_knowledge_chunks(SqliteConnection& conn, const QString& question,
                                              int limit);
