#include "records/import_rows.h"

#include <sqlite3.h>
#include <algorithm>
#include <limits>
#include <stdexcept>

// ---- the index of the stored records ----

namespace {
// SQL function import_row_hash(v1, v2, ...): the TextHash of the values as text, NULL when one
// of them is NULL. Hashing inside the query spares two calls per column of the table scan.
void import_row_hash(sqlite3_context* context, int count, sqlite3_value** values) {
    TextHash hash;
    for (int i = 0; i < count; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        if (!text) {
            sqlite3_result_null(context);
            return;
        }
        hash.add(text, sqlite3_value_bytes(values[i]));
    }
    sqlite3_result_int64(context, sqlite3_int64(hash.value()));
}
}  // namespace

DuplicateIndex::DuplicateIndex(sqlite3* db, const QString& columns, const QString& table,
                               int column_count)
    : m_columns(column_count),
      m_by_rowid(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columns, table)) {
    if (sqlite3_create_function(db, "import_row_hash", column_count,
                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                import_row_hash, nullptr, nullptr) == SQLITE_OK) {
        DbStatement all(
            db, QStringLiteral("SELECT rowid, import_row_hash(%1) FROM %2").arg(columns, table));
        while (all.step())
            if (sqlite3_column_type(all.get(), 1) != SQLITE_NULL)
                m_existing.push_back({size_t(sqlite3_column_int64(all.get(), 1)),
                                      sqlite3_column_int64(all.get(), 0)});
    } else {
        DbStatement all(db, QStringLiteral("SELECT rowid, %1 FROM %2").arg(columns, table));
        while (all.step()) {
            if (const auto hash = stored_hash(all.get(), 1))
                m_existing.push_back({*hash, sqlite3_column_int64(all.get(), 0)});
        }
    }
    std::sort(m_existing.begin(), m_existing.end());
}

bool DuplicateIndex::contains(size_t hash, const RowView& values) {
    const Entry low{hash, std::numeric_limits<qint64>::min()};
    for (auto it = std::lower_bound(m_existing.cbegin(), m_existing.cend(), low);
         it != m_existing.cend() && it->first == hash; ++it)
        if (stored_equals(it->second, values)) return true;
    for (auto it = m_added.constFind(hash); it != m_added.cend() && it.key() == hash; ++it)
        if (stored_equals(it.value(), values)) return true;
    return false;
}

void DuplicateIndex::add(qint64 rowid, size_t hash, bool read_back) {
    if (read_back) {
        m_by_rowid.bind_int64(1, rowid);
        std::optional<size_t> stored;
        if (m_by_rowid.step()) stored = stored_hash(m_by_rowid.get(), 0);
        m_by_rowid.reset();
        if (!stored) return;
        hash = *stored;
    }
    m_added.insert(hash, rowid);
}

std::optional<size_t> DuplicateIndex::stored_hash(sqlite3_stmt* stmt, int first) const {
    TextHash hash;
    for (int c = first; c < first + m_columns; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        if (!text) return std::nullopt;
        hash.add(text, sqlite3_column_bytes(stmt, c));
    }
    return hash.value();
}

bool DuplicateIndex::stored_equals(qint64 rowid, const RowView& values) {
    m_by_rowid.bind_int64(1, rowid);
    bool equal = m_by_rowid.step();
    for (int c = 0; equal && c < m_columns; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_by_rowid.get(), c));
        const int size = sqlite3_column_bytes(m_by_rowid.get(), c);
        equal =
            text && size == values.size(c) && std::memcmp(text, values.data(c), size_t(size)) == 0;
    }
    m_by_rowid.reset();
    return equal;
}

// ---- the prepared rows, from the file's reading to the walk ----

namespace {
// A block with room for as much as the one before it held (rows of a file are much alike), so
// that it seldom grows while it fills.
std::unique_ptr<PreparedBlock> new_block(const PreparedBlock* before) {
    auto block = std::make_unique<PreparedBlock>();
    block->rows.reserve(PreparedRows::BLOCK_ROWS);
    block->bytes.reserve(before ? before->bytes.size() + before->bytes.size() / 8 : 64 * 1024);
    block->ends.reserve(before ? before->ends.size() : PreparedRows::BLOCK_ROWS * 16);
    return block;
}
}  // namespace

PreparedRows::PreparedRows(size_t memory_bound)
    : m_bound(memory_bound), m_filling(new_block(nullptr)) {}

PreparedRows::~PreparedRows() = default;

namespace {
size_t block_bytes(const PreparedBlock& block) {
    return block.rows.capacity() * sizeof(PreparedBlock::Row) + block.bytes.capacity() +
           block.ends.capacity() * sizeof(uint32_t);
}

[[noreturn]] void file_failed(const QString& what, const QTemporaryFile& file) {
    throw std::runtime_error((what + file.errorString()).toStdString());
}

void write_all(QTemporaryFile& file, const void* data, size_t size) {
    if (size > 0 && file.write(static_cast<const char*>(data), qint64(size)) != qint64(size))
        file_failed(QStringLiteral("写入临时文件失败："), file);
}

void read_all(QTemporaryFile& file, void* data, size_t size) {
    if (size > 0 && file.read(static_cast<char*>(data), qint64(size)) != qint64(size))
        file_failed(QStringLiteral("读取临时文件失败："), file);
}
}  // namespace

void PreparedRows::put_away() {
    if (m_filling->rows.empty()) return;
    const size_t size = block_bytes(*m_filling);
    if (m_spilled.empty() && m_in_memory + size <= m_bound) {
        m_in_memory += size;
        m_memory.push_back(std::move(m_filling));
        m_filling = new_block(m_memory.back().get());
        return;
    }
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>();
        if (!m_file->open()) file_failed(QStringLiteral("无法创建临时文件："), *m_file);
    }
    const PreparedBlock& block = *m_filling;
    m_spilled.push_back({m_file->pos(), uint32_t(block.rows.size()), uint32_t(block.bytes.size()),
                         uint32_t(block.ends.size())});
    write_all(*m_file, block.rows.data(), block.rows.size() * sizeof(PreparedBlock::Row));
    write_all(*m_file, block.bytes.data(), block.bytes.size());
    write_all(*m_file, block.ends.data(), block.ends.size() * sizeof(uint32_t));
    m_filling->clear();
}

bool PreparedRows::take_last(const PreparedBlock*& block) {
    put_away();
    if (!m_spilled.empty()) {
        const Spilled spilled = m_spilled.back();
        m_spilled.pop_back();
        if (!m_taken) m_taken = std::make_unique<PreparedBlock>();
        PreparedBlock& into = *m_taken;
        into.rows.resize(spilled.rows);
        into.bytes.resize(spilled.bytes);
        into.ends.resize(spilled.ends);
        if (!m_file->seek(spilled.offset))
            file_failed(QStringLiteral("读取临时文件失败："), *m_file);
        read_all(*m_file, into.rows.data(), into.rows.size() * sizeof(PreparedBlock::Row));
        read_all(*m_file, into.bytes.data(), into.bytes.size());
        read_all(*m_file, into.ends.data(), into.ends.size() * sizeof(uint32_t));
        block = m_taken.get();
        return true;
    }
    m_taken.reset();
    if (m_memory.empty()) return false;
    m_taken = std::move(m_memory.back());
    m_memory.pop_back();
    block = m_taken.get();
    return true;
}
