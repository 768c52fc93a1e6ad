#pragma once
// The row machinery of the spreadsheet import: rows made ready for the database, kept from the
// file's reading until the walk from its end, their hash, and the index of the stored records a
// row could repeat. Used by the import's files only (register_import.cpp, import_row_converter,
// import_writer).

#include "core/sqlite_db.h"
#include "core/text_hash.h"

#include <QTemporaryFile>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The compared values of one row: UTF-8 texts one after another in a buffer, each ending at
// the offset `ends` gives.
struct RowView {
    const char* bytes = nullptr;
    const uint32_t* ends = nullptr;  // this row's first value's end
    uint32_t first_begin = 0;        // where its first value begins
    int count = 0;
    // Never null, even for an empty value (a null pointer would bind NULL).
    const char* data(int i) const { return bytes + begin(i); }
    int size(int i) const { return int(ends[i] - begin(i)); }

private:
    uint32_t begin(int i) const { return i == 0 ? first_begin : ends[i - 1]; }
};

// Data rows made ready for the database: their compared values as UTF-8 with the values' hash,
// or why a row is skipped or fails. A block holds rows in file order.
struct PreparedBlock {
    enum Kind : char { EXAMPLE, FAILED, VALUES };
    struct Row {
        int number = 0;  // file row number (the header is row 1)
        Kind kind = VALUES;
        size_t hash = 0;
        uint32_t first_end = 0;  // index in `ends` of the row's first value
    };
    std::vector<Row> rows;
    // A VALUES row's compared values, then one value per custom column (empty when the cell
    // is); a FAILED row's one value is its error. Never empty, so that an empty value's
    // pointer is never null.
    std::string bytes;
    std::vector<uint32_t> ends;

    void clear() {
        rows.clear();
        bytes.clear();
        ends.clear();
    }
    std::string_view value(const Row& row, int i) const {
        const uint32_t at = row.first_end + uint32_t(i);
        const uint32_t begin = at == 0 ? 0 : ends[at - 1];
        return std::string_view(bytes.data() + begin, ends[at] - begin);
    }
    RowView values(const Row& row, int count) const {
        RowView view;
        view.bytes = bytes.data();
        view.ends = ends.data() + row.first_end;
        view.first_begin = row.first_end == 0 ? 0 : ends[row.first_end - 1];
        view.count = count;
        return view;
    }
};

// The records a row could duplicate, by the hash of their compared values. A hash match is
// confirmed against the stored record, so the outcome is exactly "every compared column equals
// as text". A record with a NULL in a compared column equals no row and is left out.
//
// Few records are indexed: while the file is read, the index notes the value each row has in
// one key column (an ID number column when there is one, else the first). load() then scans
// the table through a filter of those values, so that a record whose key no row has costs one
// column, and watches the keys of the records found and the keys the file gives twice. A row
// whose key is not watched equals no stored record and no other row: it is neither looked up
// nor remembered. Where stored texts may differ from the file's (read_back), every key is
// watched.
class DuplicateIndex {
public:
    // key: the position among the compared columns of the key column.
    DuplicateIndex(sqlite3* db, const QStringList& columns, const QString& table, int key,
                   bool read_back);
    ~DuplicateIndex();
    DuplicateIndex(const DuplicateIndex&) = delete;
    DuplicateIndex& operator=(const DuplicateIndex&) = delete;

    // A prepared row of the file; only its key value is kept (as a hash).
    void note(const PreparedBlock& block, const PreparedBlock::Row& row);
    // Indexes the stored records whose key value some noted row may have.
    void load();
    bool contains(size_t hash, const RowView& values);
    // A record just inserted from `values`. With read_back the stored texts are read back and
    // hashed instead.
    void add(qint64 rowid, size_t hash, const RowView& values);
    // Whether some noted row may have the key value of this hash (as import_key_wanted asks).
    bool may_want_key(size_t key_hash) const;

private:
    bool watched(const RowView& values) const;
    std::optional<size_t> stored_hash(sqlite3_stmt* stmt, int first) const;
    bool stored_equals(qint64 rowid, const RowView& values);

    struct Entry {
        size_t hash = 0;  // never 0 in a used slot
        qint64 rowid = 0;
    };
    // Open addressing over a power-of-two vector, at most half full; a hash may repeat.
    struct Table {
        std::vector<Entry> buckets = std::vector<Entry>(1024);
        int bits = 10;  // buckets.size() is 2 to this power
        size_t count = 0;
        size_t first(size_t hash) const;  // where the search for hash starts
        bool holds(size_t hash) const;
        void put(size_t hash, qint64 rowid);
    };

    sqlite3* m_db;
    int m_columns;
    int m_key;
    bool m_read_back;
    QString m_table;
    QStringList m_column_names;  // quoted
    DbStatement m_by_rowid;
    std::vector<size_t> m_noted;          // key hashes of the noted rows, until load()
    std::vector<std::uint64_t> m_filter;  // two bits a noted key
    int m_filter_bits = 0;                // the filter holds 2 to this power bits
    Table m_watched;                      // key hashes (rowid unused)
    Table m_records;                      // records by the hash of their compared values
};

// The prepared rows of an import, kept until the whole file is read: the rows are stored from
// the file's end. Blocks stay in memory up to a bound and go to a temporary file beyond it, so
// that a file of any length is imported in bounded memory.
class PreparedRows {
public:
    static constexpr int BLOCK_ROWS = 512;
    explicit PreparedRows(size_t memory_bound = 16 * 1024 * 1024);
    ~PreparedRows();
    PreparedRows(const PreparedRows&) = delete;
    PreparedRows& operator=(const PreparedRows&) = delete;

    // The block that rows are appended to; call row_added() after each row.
    PreparedBlock& filling() { return *m_filling; }
    // Puts a full block away. Throws std::runtime_error when the temporary file fails.
    void row_added() {
        if (m_filling->rows.size() >= size_t(BLOCK_ROWS)) put_away();
    }

    // The blocks from the last one back: false when none is left. A block given before is
    // let go (rows pointing into it must be done with).
    bool take_last(const PreparedBlock*& block);

private:
    void put_away();

    const size_t m_bound;
    size_t m_in_memory = 0;
    std::unique_ptr<PreparedBlock> m_filling;
    std::vector<std::unique_ptr<PreparedBlock>> m_memory;  // the first blocks, in order
    struct Spilled {
        qint64 offset;
        uint32_t rows, bytes, ends;
    };
    std::vector<Spilled> m_spilled;  // the later blocks, in order, in the file
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<PreparedBlock> m_taken;
};
