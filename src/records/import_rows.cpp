#include "records/import_rows.h"

#include <sqlite3.h>
#include <algorithm>
#include <limits>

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

// ---- rows made ready on a second thread ----

RowPreparer::RowPreparer(int first_index, Prepare prepare)
    : m_first(first_index),
      m_blocks(size_t(std::max(0, first_index + BLOCK_ROWS - 1) / BLOCK_ROWS)) {
    m_thread = std::thread([this, prepare = std::move(prepare)] {
        try {
            for (size_t b = 0; b < m_blocks.size() && !m_stop; ++b) {
                auto block = std::make_unique<PreparedBlock>();
                const int top = m_first - int(b) * BLOCK_ROWS;
                const int bottom = std::max(1, top - BLOCK_ROWS + 1);
                block->rows.reserve(size_t(top - bottom + 1));
                for (int index = top; index >= bottom; --index) prepare(index, *block);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_blocks[b] = std::move(block);
                m_ready = b + 1;
                m_changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = std::current_exception();
            m_ready = m_blocks.size();
            m_changed.notify_all();
        }
    });
}

RowPreparer::~RowPreparer() {
    m_stop = true;
    m_thread.join();
}

const PreparedBlock& RowPreparer::block_of(qint64 done) {
    const size_t b = size_t(done / BLOCK_ROWS);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ready > b; });
    if (m_error) std::rethrow_exception(m_error);
    if (b > 0) m_blocks[b - 1].reset();
    return *m_blocks[b];
}
