#pragma once
// The assistant's knowledge base: documents the office imports (regulations, notices,
// application conditions) turned into plain text, cut into chunks of about 500 characters and
// kept in knowledge_docs, one row per chunk. A question is answered by a keyword search over the
// chunks; behind those results come chunks ranked by a full-text index of their character pairs
// (knowledge_index.h), so that a question typed as a whole sentence finds its answer too.
//
// Every call opens its own connection on the database, so several instances and threads may
// work at once.

#include "core/op_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct KnowledgeChunk {
    QString doc_name;
    QString content;
    bool operator==(const KnowledgeChunk& other) const {
        return doc_name == other.doc_name && content == other.content;
    }
};

struct KnowledgeDocument {
    QString doc_name;
    int chunk_count = 0;
    QString created_at;  // the latest import time of the document's chunks
};

// Largest file the knowledge base reads; a larger one is refused before it is opened.
constexpr qint64 KNOWLEDGE_MAX_FILE_BYTES = 20LL * 1024 * 1024;
constexpr int KNOWLEDGE_CHUNK_SIZE = 500;

// Where an import stands, for a progress bar: done out of total steps (reading the file is the
// first step, then one per chunk written).
using KnowledgeProgress = std::function<void(int done, int total)>;

class KnowledgeBase {
public:
    // An empty path means DB_NAME() at construction.
    explicit KnowledgeBase(const QString& db_path = QString());

    // Reads the file, replaces every chunk of that document name and returns the message for
    // the clerk: "导入成功，共{n}个分块" or why nothing was written. The name defaults to the
    // file's name.
    OpResult import_document(const QString& file_path, const QString& doc_name = QString(),
                             const KnowledgeProgress& progress = {}) const;

    // The keyword results first, in their order, then ranked results not among them; at most
    // max_results. Empty on any failure.
    QList<KnowledgeChunk> search(const QString& query, int max_results = 3) const;
    // The keyword search alone: the whitespace-separated words of at least 2 characters (or the
    // first five two-character windows of the query), each found by substring, 3 chunks each.
    QList<KnowledgeChunk> keyword_search(const QString& query, int max_results = 3) const;
    // The ranked search alone: chunks sharing character pairs with the query, best first.
    QList<KnowledgeChunk> ranked_search(const QString& query, int max_results = 3) const;

    // One row per document, most recently imported first. Empty on failure.
    QList<KnowledgeDocument> list_documents() const;
    // Deletes every chunk of that name; false on failure.
    bool delete_document(const QString& doc_name) const;

    const QString& db_path() const { return m_db_path; }

private:
    QString m_db_path;
};

// The plain text of a document as the knowledge base keeps it: the office layer's text blocks
// (paragraphs, table rows, pages, sheets) with an empty line between them. On failure the
// message for the clerk ("Word文档读取失败：…", "不支持的文件格式：…", "文件过大…").
std::optional<QString> knowledge_document_text(const QString& file_path, QString* error);

// Cuts text into chunks of about `size` characters at its empty lines; a block longer than
// `size` is cut at its line breaks, and a single line longer than `size` stays whole.
QStringList split_into_chunks(const QString& text, int size = KNOWLEDGE_CHUNK_SIZE);

// The keywords of the keyword search, at most five.
QStringList search_keywords(const QString& query);
