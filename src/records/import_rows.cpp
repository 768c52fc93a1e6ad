#include "records/import_rows.h"

#include <sqlite3.h>
#include <algorithm>
#include <cstring>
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

// A hash as the open-addressing tables hold it: 0 marks a free slot. Every match is confirmed
// against the texts, so two hashes sharing a slot value cost only a comparison.
size_t slot_hash(size_t hash) {
    return hash == 0 ? 1 : hash;
}

size_t key_hash(const char* text, size_t size) {
    TextHash hash;
    hash.add(text, size);
    return slot_hash(hash.value());
}

void register_function(sqlite3* db, const char* name, int arguments, void* data,
                       void (*function)(sqlite3_context*, int, sqlite3_value**)) {
    if (sqlite3_create_function(db, name, arguments,
                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, data,
                                function, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_errcode(db));
}
}  // namespace

size_t DuplicateIndex::Table::first(size_t hash) const {
    // The hash's bits mixed into the top ones: hashes alike in their low bits spread out.
    return size_t((std::uint64_t(hash) * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

bool DuplicateIndex::Table::holds(size_t hash) const {
    const size_t mask = buckets.size() - 1;
    for (size_t i = first(hash); buckets[i].hash != 0; i = (i + 1) & mask)
        if (buckets[i].hash == hash) return true;
    return false;
}

void DuplicateIndex::Table::put(size_t hash, qint64 rowid) {
    if ((count + 1) * 2 > buckets.size()) {
        std::vector<Entry> kept(buckets.size() * 2);
        kept.swap(buckets);
        ++bits;
        count = 0;
        for (const Entry& entry : kept)
            if (entry.hash != 0) put(entry.hash, entry.rowid);
    }
    const size_t mask = buckets.size() - 1;
    size_t i = first(hash);
    while (buckets[i].hash != 0) i = (i + 1) & mask;
    buckets[i] = {hash, rowid};
    ++count;
}

namespace {
// SQL function import_key_wanted(v): whether some row of the file may have the key value v.
void import_key_wanted(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const size_t size = size_t(sqlite3_value_bytes(values[0]));
    sqlite3_result_int(context,
                       text && static_cast<const DuplicateIndex*>(sqlite3_user_data(context))
                                   ->may_want_key(key_hash(text, size)));
}

// Two bits of the filter for a key hash, from its bits mixed in two ways.
size_t filter_bit(size_t hash, int which, int bits) {
    const std::uint64_t factor = which == 0 ? 0x9E3779B97F4A7C15ULL : 0xC2B2AE3D27D4EB4FULL;
    return size_t((std::uint64_t(hash) * factor) >> (64 - bits));
}
}  // namespace

DuplicateIndex::DuplicateIndex(sqlite3* db, const QStringList& columns, const QString& table,
                               int key, bool read_back)
    : m_db(db),
      m_columns(int(columns.size())),
      m_key(key),
      m_read_back(read_back),
      m_table(table),
      m_column_names(columns),
      m_by_rowid(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                         .arg(columns.join(QStringLiteral(", ")), table)) {}

DuplicateIndex::~DuplicateIndex() {
    // The function knows this index.
    sqlite3_create_function(m_db, "import_key_wanted", 1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                            nullptr);
}

void DuplicateIndex::note(const PreparedBlock& block, const PreparedBlock::Row& row) {
    if (row.kind != PreparedBlock::VALUES) return;
    const std::string_view value = block.value(row, m_key);
    m_noted.push_back(key_hash(value.data(), value.size()));
}

bool DuplicateIndex::may_want_key(size_t key_hash) const {
    for (int which = 0; which < 2; ++which) {
        const size_t bit = filter_bit(key_hash, which, m_filter_bits);
        if (!(m_filter[bit / 64] >> (bit % 64) & 1)) return false;
    }
    return true;
}

bool DuplicateIndex::watched(const RowView& values) const {
    return m_read_back || m_watched.holds(key_hash(values.data(m_key), size_t(values.size(m_key))));
}

void DuplicateIndex::load() {
    if (m_noted.empty()) return;
    std::sort(m_noted.begin(), m_noted.end());
    // A key the file gives twice: a later row may repeat a row added before it.
    size_t keys = 0;
    for (size_t i = 0; i < m_noted.size(); ++i) {
        if (i == 0 || m_noted[i] != m_noted[i - 1])
            ++keys;
        else if (!m_watched.holds(m_noted[i]))
            m_watched.put(m_noted[i], 0);
    }
    // About sixteen bits a key: a stored record whose key no row has passes one time in a
    // hundred or so, and then costs only its hash.
    m_filter_bits = 12;
    while ((size_t(1) << m_filter_bits) < keys * 16) ++m_filter_bits;
    m_filter.assign((size_t(1) << m_filter_bits) / 64, 0);
    for (const size_t hash : m_noted)
        for (int which = 0; which < 2; ++which) {
            const size_t bit = filter_bit(hash, which, m_filter_bits);
            m_filter[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    m_noted = std::vector<size_t>();

    register_function(m_db, "import_row_hash", m_columns, nullptr, import_row_hash);
    register_function(m_db, "import_row_hash", 1, nullptr, import_row_hash);
    register_function(m_db, "import_key_wanted", 1, this, import_key_wanted);
    // The condition is tested before the values are hashed: a record whose key no row of the
    // file has costs one column.
    DbStatement candidates(m_db, QStringLiteral("SELECT rowid, import_row_hash(%1), "
                                                "import_row_hash(%3) FROM %2 WHERE "
                                                "import_key_wanted(%3)")
                                     .arg(m_column_names.join(QStringLiteral(", ")), m_table,
                                          m_column_names.at(m_key)));
    while (candidates.step()) {
        if (sqlite3_column_type(candidates.get(), 1) == SQLITE_NULL) continue;
        m_records.put(slot_hash(size_t(sqlite3_column_int64(candidates.get(), 1))),
                      sqlite3_column_int64(candidates.get(), 0));
        const size_t key = slot_hash(size_t(sqlite3_column_int64(candidates.get(), 2)));
        if (!m_watched.holds(key)) m_watched.put(key, 0);
    }
}

bool DuplicateIndex::contains(size_t hash, const RowView& values) {
    // A key no stored record and no other row of the file has: nothing to compare with.
    if (!watched(values)) return false;
    hash = slot_hash(hash);
    const std::vector<Entry>& buckets = m_records.buckets;
    const size_t mask = buckets.size() - 1;
    for (size_t i = m_records.first(hash); buckets[i].hash != 0; i = (i + 1) & mask)
        if (buckets[i].hash == hash && stored_equals(buckets[i].rowid, values)) return true;
    return false;
}

void DuplicateIndex::add(qint64 rowid, size_t hash, const RowView& values) {
    // Only a later row with the same key could repeat this record.
    if (!watched(values)) return;
    if (m_read_back) {
        m_by_rowid.bind_int64(1, rowid);
        std::optional<size_t> stored;
        if (m_by_rowid.step()) stored = stored_hash(m_by_rowid.get(), 0);
        m_by_rowid.reset();
        if (!stored) return;
        hash = *stored;
    }
    m_records.put(slot_hash(hash), rowid);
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
