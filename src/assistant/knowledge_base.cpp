/*
 * Keeps imported documents as text chunks in the table knowledge_docs and searches them.
 * knowledge_document_text checks a file and reads its text, and split_into_chunks packs that text
 * into chunks. import_document replaces the rows of a same-named document in one transaction and
 * adds each chunk to the full-text index when that index is available. search puts keyword LIKE
 * matches first and fills the rest with ranked index matches. Each KnowledgeBase method opens its
 * own connection, logs failures to the console and returns an empty list or false instead of
 * throwing.
 */
#include "assistant/knowledge_base.h"

#include "assistant/knowledge_index.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/paths.h"
#include "core/sqlite_db.h"
#include "office/table_file.h"

#include <QFileInfo>

namespace {
// Compared against the lowercased suffix.
const QStringList SUPPORTED = {QStringLiteral("txt"), QStringLiteral("md"),
                               QStringLiteral("docx"), QStringLiteral("pdf"),
                               QStringLiteral("xlsx"), QStringLiteral("xls"),
                               QStringLiteral("csv"), QStringLiteral("doc")};
// Both the whitespace words and the fallback pairs are capped at five keywords. With three rows
// per keyword query, keyword_chunks reads at most 15 rows before trimming.
constexpr int KEYWORD_LIMIT = 5;
constexpr int CHUNKS_PER_KEYWORD = 3;

void log_failure(const QString& what, const std::exception& error) {
    console_print(QStringLiteral("[知识库] %1：%2").arg(what, QString::fromUtf8(error.what())));
}

// The prefix of a reader's failure, by the kind of file.
QString read_failure_prefix(const QString& ext) {
    if (ext == QStringLiteral("docx") || ext == QStringLiteral("doc"))
        return QStringLiteral("Word文档读取失败：");
    if (ext == QStringLiteral("pdf")) return QStringLiteral("PDF文档读取失败：");
    if (ext == QStringLiteral("xlsx") || ext == QStringLiteral("xls"))
        return QStringLiteral("Excel文件读取失败：");
    if (ext == QStringLiteral("csv")) return QStringLiteral("CSV文件读取失败：");
    return QStringLiteral("文件读取失败：");
}

// Created only by import_document, inside its transaction; the read paths check table_exists
// instead.
void ensure_docs_table(SqliteConnection& conn) {
    conn.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS knowledge_docs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "doc_name TEXT, doc_type TEXT, content TEXT, chunk_index INTEGER DEFAULT 0, "
        "created_at TEXT)"));
}

// LIKE's own wildcards in a keyword stand for themselves.
QString like_pattern(const QString& keyword) {
    // Backslashes are escaped first so the ones added for % and _ are not doubled; for example,
    // "5%_a" becomes "%5\%\_a%".
    QString escaped = keyword;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Keywords are queried in order, and a chunk equal to one already kept is skipped, so earlier
// keywords rank first.
QList<KnowledgeChunk> keyword_chunks(SqliteConnection& conn, const QString& query,
                                     int max_results) {
    QList<KnowledgeChunk> chunks;
    for (const QString& keyword : search_keywords(query)) {
        for (const DbRow& row : conn.query(
                 QStringLiteral("SELECT doc_name, content FROM knowledge_docs "
                                "WHERE content LIKE ? ESCAPE '\\' LIMIT %1")
                     .arg(CHUNKS_PER_KEYWORD),
                 {like_pattern(keyword)})) {
            const KnowledgeChunk chunk{row.text(0), row.text(1)};
            if (!chunks.contains(chunk)) chunks.append(chunk);
        }
    }
    // std::max turns a negative max_results into 0, which gives an empty list.
    return chunks.mid(0, std::max(0, max_results));
}

// Ranked chunks not already found, up to max_results in all; the ranked side failing leaves the
// keyword results as they are.
void append_ranked(SqliteConnection& conn, const QString& query, int max_results,
                   QList<KnowledgeChunk>& chunks) {
    // When the keyword results already fill the quota, the index is not touched.
    if (chunks.size() >= max_results) return;
    try {
        ensure_knowledge_index(conn);
        for (const KnowledgeChunk& chunk :
             ranked_knowledge_chunks(conn, query, max_results + int(chunks.size()))) {
            if (chunks.size() >= max_results) break;
            if (!chunks.contains(chunk)) chunks.append(chunk);
        }
    } catch (const std::exception& error) {
        log_failure(QStringLiteral("全文索引不可用"), error);
    }
}
}  // namespace

// An empty path falls back to DB_NAME().
KnowledgeBase::KnowledgeBase(const QString& db_path)
    : m_db_path(db_path.isEmpty() ? DB_NAME() : db_path) {}

// Checks run in order: the file exists, the format is supported, the size is within the limit,
// then the file is read. error is written only on failure and may be null.
std::optional<QString> knowledge_document_text(const QString& file_path, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<QString> {
        if (error) *error = message;
        return std::nullopt;
    };
    const QFileInfo info(file_path);
    if (!info.exists()) return fail(QStringLiteral("文件不存在"));
    const QString ext = info.suffix().toLower();
    if (!SUPPORTED.contains(ext))
        return fail(QStringLiteral("不支持的文件格式：%1。支持的格式：.txt、.md、.docx、.pdf、"
                                   ".xlsx、.xls、.csv")
                        .arg(info.suffix().isEmpty() ? QString() : "." + info.suffix()));
    // Only regular files are size-checked. The size is shown in MB with one decimal (12,582,912
    // bytes shows as 12.0), and the limit uses integer division.
    if (info.isFile() && info.size() > KNOWLEDGE_MAX_FILE_BYTES)
        return fail(QStringLiteral("文件过大（%1 MB），知识库只导入 %2 MB 以内的文件，"
                                   "请拆分后再导入")
                        .arg(QString::number(double(info.size()) / (1024 * 1024), 'f', 1))
                        .arg(KNOWLEDGE_MAX_FILE_BYTES / (1024 * 1024)));
    QString reason;
    const auto blocks = read_text_blocks(file_path, &reason);
    if (!blocks) return fail(read_failure_prefix(ext) + reason);
    // A PDF with no text blocks gets its own message. Other formats with no blocks return empty
    // text, which import_document rejects.
    if (ext == QStringLiteral("pdf") && blocks->isEmpty())
        return fail(QStringLiteral("PDF文档中没有可提取的文字（可能是扫描件或图片），"
                                   "请先转换为文字版再导入"));
    // Joining with a blank line makes split_into_chunks treat each block separately.
    return blocks->join(QStringLiteral("\n\n"));
}

QStringList split_into_chunks(const QString& text, int size) {
    // Units to pack: the blocks between empty lines, and the lines of a block too long for one
    // chunk; each remembers what separated it from the unit before.
    struct Unit {
        QString text;
        QString separator;
    };
    const QString trimmed = text.trimmed();
    QList<Unit> units;
    for (const QString& block : trimmed.split(QStringLiteral("\n\n"))) {
        // A block within the size, or one with no line break, stays one unit even if it is longer
        // than size, so a single long line is never cut.
        if (block.size() <= size || !block.contains(QLatin1Char('\n'))) {
            units.append({block, QStringLiteral("\n\n")});
            continue;
        }
        // The first line of a split block keeps the blank-line separator from the unit before; the
        // lines after it use "\n".
        QString separator = QStringLiteral("\n\n");
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            units.append({line, separator});
            separator = QStringLiteral("\n");
        }
    }
    QStringList chunks;
    QString current;
    for (const Unit& unit : units) {
        // A unit starts a new chunk only if adding its text would exceed size. Separators are not
        // counted: with size 10, "abcdef" and "ghij" (6 + 4 = 10) join into the 14-character
        // "abcdef\n\nghij".
        if (!current.isEmpty() && current.size() + unit.text.size() > size) {
            chunks << current.trimmed();
            current = unit.text;
        } else {
            current += current.isEmpty() ? unit.text : unit.separator + unit.text;
        }
    }
    if (!current.trimmed().isEmpty()) chunks << current.trimmed();
    // Drops empty chunks, such as those left by whitespace-only units.
    chunks.removeAll(QString());
    if (chunks.isEmpty() && !trimmed.isEmpty()) chunks << trimmed.left(size);
    return chunks;
}

// Words are split on whitespace and kept when they have at least two code points; toUcs4 counts a
// surrogate pair as one.
QStringList search_keywords(const QString& query) {
    QStringList keywords;
    QString word;
    auto flush = [&] {
        if (word.toUcs4().size() >= 2) keywords << word;
        word.clear();
    };
    for (const QChar c : query) {
        if (c.isSpace())
            flush();
        else
            word += c;
    }
    flush();
    // When every word is a single code point, overlapping two-code-point windows over the whole
    // query are used, spaces included. For example, "一 二" gives "一 " and " 二".
    if (keywords.isEmpty() && !query.trimmed().isEmpty()) {
        const QList<uint> points = query.toUcs4();
        for (int i = 0; i < KEYWORD_LIMIT && i + 2 <= points.size(); ++i)
            keywords << QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()) + i,
                                          2);
    }
    // mid enforces the cap of five in both cases.
    return keywords.mid(0, KEYWORD_LIMIT);
}

OpResult KnowledgeBase::import_document(const QString& file_path, const QString& doc_name,
                                        const KnowledgeProgress& progress) const {
    // (0, 0) signals the start, before the total is known.
    if (progress) progress(0, 0);
    QString error;
    const auto text = knowledge_document_text(file_path, &error);
    if (!text) return {false, error};
    if (text->trimmed().isEmpty())
        return {false, QStringLiteral("文件内容为空或无法提取文本")};
    const QStringList chunks = split_into_chunks(*text);
    const QFileInfo info(file_path);
    const QString name = doc_name.isEmpty() ? info.fileName() : doc_name;
    const QString doc_type = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    // The total counts the read step plus one step per chunk. Progress reports 1 after reading and
    // i + 2 after chunk i, ending at total.
    const int total = int(chunks.size()) + 1;
    if (progress) progress(1, total);
    try {
        SqliteConnection conn(m_db_path);
        // commit is reached only after every chunk has been inserted.
        DbTransaction transaction(conn);
        ensure_docs_table(conn);
        // Without FTS5 in this SQLite the chunks are still kept; the keyword search serves.
        bool indexed = true;
        try {
            ensure_knowledge_index(conn);
            // Re-importing a name first removes its earlier index entries; the next statement
            // removes its earlier rows.
            unindex_knowledge_document(conn, name);
        } catch (const DbError& index_error) {
            log_failure(QStringLiteral("全文索引不可用"), index_error);
            indexed = false;
        }
        conn.exec(QStringLiteral("DELETE FROM knowledge_docs WHERE doc_name = ?"), {name});
        // One stamp is shared by all chunks, so list_documents' MAX(created_at) equals the import
        // time.
        const QString created_at = get_sync_stamp();
        DbStatement insert(conn, QStringLiteral("INSERT INTO knowledge_docs (doc_name, doc_type, "
                                                "content, chunk_index, created_at) "
                                                "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < chunks.size(); ++i) {
            insert.bind_all({name, doc_type, chunks.at(i), i, created_at});
            insert.run();
            // last_insert_id ties the index entry to the row just inserted.
            if (indexed) index_knowledge_chunk(conn, conn.last_insert_id(), chunks.at(i));
            if (progress) progress(i + 2, total);
        }
        transaction.commit();
        return {true, QStringLiteral("导入成功，共%1个分块").arg(chunks.size())};
    } catch (const std::exception& failure) {
        log_failure(QStringLiteral("导入失败"), failure);
        return {false, QStringLiteral("导入失败：") + QString::fromUtf8(failure.what())};
    }
}

QList<KnowledgeChunk> KnowledgeBase::search(const QString& query, int max_results) const {
    try {
        SqliteConnection conn(m_db_path);
        // A missing table returns an empty list without creating the table.
        if (!table_exists(conn, QStringLiteral("knowledge_docs"))) return {};
        QList<KnowledgeChunk> chunks = keyword_chunks(conn, query, max_results);
        append_ranked(conn, query, max_results, chunks);
        return chunks;
    } catch (const std::exception& error) {
        log_failure(QStringLiteral("搜索失败"), error);
        return {};
    }
}

// Keyword matches only, with the same trimming as search.
QList<KnowledgeChunk> KnowledgeBase::keyword_search(const QString& query, int max_results) const {
    try {
        SqliteConnection conn(m_db_path);
        if (!table_exists(conn, QStringLiteral("knowledge_docs"))) return {};
        return keyword_chunks(conn, query, max_results);
    } catch (const std::exception& error) {
        log_failure(QStringLiteral("搜索失败"), error);
        return {};
    }
}

// Ranked matches only; a failure on the ranked side is logged inside append_ranked and leaves the
// list empty.
QList<KnowledgeChunk> KnowledgeBase::ranked_search(const QString& query, int max_results) const {
    try {
        SqliteConnection conn(m_db_path);
        if (!table_exists(conn, QStringLiteral("knowledge_docs"))) return {};
        QList<KnowledgeChunk> chunks;
        append_ranked(conn, query, max_results, chunks);
        return chunks;
    } catch (const std::exception& error) {
        log_failure(QStringLiteral("搜索失败"), error);
        return {};
    }
}

QList<KnowledgeDocument> KnowledgeBase::list_documents() const {
    QList<KnowledgeDocument> documents;
    try {
        SqliteConnection conn(m_db_path);
        if (!table_exists(conn, QStringLiteral("knowledge_docs"))) return documents;
        // Each document name gives its chunk count and newest stamp. Ties on the stamp are broken
        // by the latest row id.
        for (const DbRow& row : conn.query(QStringLiteral(
                 "SELECT doc_name, COUNT(*), MAX(created_at) FROM knowledge_docs "
                 "GROUP BY doc_name ORDER BY MAX(created_at) DESC, MAX(id) DESC")))
            documents.append({row.text(0), row[1].toInt(), row.text(2)});
    } catch (const std::exception& error) {
        log_failure(QStringLiteral("读取文档列表失败"), error);
        // Discards any rows read before the failure.
        documents.clear();
    }
    return documents;
}

bool KnowledgeBase::delete_document(const QString& doc_name) const {
    try {
        SqliteConnection conn(m_db_path);
        // A missing table counts as a successful delete.
        if (!table_exists(conn, QStringLiteral("knowledge_docs"))) return true;
        DbTransaction transaction(conn);
        // Index entries are removed only when a table named knowledge_fts exists, so deleting
        // never creates it.
        if (table_exists(conn, QStringLiteral("knowledge_fts")))
            unindex_knowledge_document(conn, doc_name);
        conn.exec(QStringLiteral("DELETE FROM knowledge_docs WHERE doc_name = ?"), {doc_name});
        transaction.commit();
        return true;
    } catch (const std::exception& error) {
        log_failure(QStringLiteral("删除文档失败"), error);
        return false;
    }
}
