#pragma once
// The row machinery of the spreadsheet import: rows made ready for the database on a second
// thread, their hash, and the index of the stored records a row could repeat. Used by the
// import's files only (register_import.cpp, import_row_converter, import_writer).

#include "core/sqlite_db.h"
#include "core/text_hash.h"

#include <QByteArray>
#include <QList>
#include <QMultiHash>
#include <QPair>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The compared values of one row: UTF-8 texts one after another in a buffer, each ending at
// the offset `ends` gives.
struct RowView {
    const char* bytes = nullptr;
    const size_t* ends = nullptr;  // this row's first value's end
    size_t first_begin = 0;        // where its first value begins
    int count = 0;
    // Never null, even for an empty value (a null pointer would bind NULL).
    const char* data(int i) const { return bytes + begin(i); }
    int size(int i) const { return int(ends[i] - begin(i)); }

private:
    size_t begin(int i) const { return i == 0 ? first_begin : ends[i - 1]; }
};

// The records a row could duplicate, by the hash of their compared values: one pass over the
// table instead of one search per imported row. A hash match is confirmed against the stored
// record, so the outcome is exactly "every compared column equals as text". A record with a
// NULL in a compared column equals no row and is left out.
class DuplicateIndex {
public:
    DuplicateIndex(sqlite3* db, const QString& columns, const QString& table, int column_count);

    bool contains(size_t hash, const RowView& values);
    // A record just inserted from `values`. When the table may have stored them in another
    // form (a number column), the stored texts are read back and hashed instead.
    void add(qint64 rowid, size_t hash, bool read_back);

private:
    std::optional<size_t> stored_hash(sqlite3_stmt* stmt, int first) const;
    bool stored_equals(qint64 rowid, const RowView& values);

    using Entry = std::pair<size_t, qint64>;
    int m_columns;
    DbStatement m_by_rowid;
    std::vector<Entry> m_existing;       // the table before the import, sorted by hash
    QMultiHash<size_t, qint64> m_added;  // records of this import
};

// The data rows made ready for the database by a second thread while the first inserts:
// their compared values as UTF-8 with the values' hash, their custom values, or why a row is
// skipped or fails. Rows come in blocks, in walking order (from the file's end).
struct PreparedBlock {
    enum Kind : char { BLANK, EXAMPLE, FAILED, VALUES };
    struct Row {
        Kind kind = BLANK;
        size_t hash = 0;
        size_t first_end = 0;  // index in `ends` of the row's first value
    };
    std::vector<Row> rows;
    // Room for a block of usual rows from the start; never empty, so that an empty value's
    // pointer is never null.
    std::vector<char> bytes = std::vector<char>(64 * 1024);
    size_t used = 0;
    std::vector<size_t> ends;
    QStringList failures;                                 // of the FAILED rows, in order
    QList<QList<QPair<QByteArray, QByteArray>>> customs;  // of the VALUES rows, in order

    RowView values(const Row& row, int count) const {
        RowView view;
        view.bytes = bytes.data();
        view.ends = ends.data() + row.first_end;
        view.first_begin = row.first_end == 0 ? 0 : ends[row.first_end - 1];
        view.count = count;
        return view;
    }
};

class RowPreparer {
public:
    static constexpr int BLOCK_ROWS = 512;
    using Prepare = std::function<void(int index, PreparedBlock& block)>;

    // Prepares rows first_index, first_index - 1, ..., 1 with `prepare` on a thread of its own.
    RowPreparer(int first_index, Prepare prepare);
    ~RowPreparer();  // stops the thread and waits for it
    RowPreparer(const RowPreparer&) = delete;
    RowPreparer& operator=(const RowPreparer&) = delete;

    // The block of the row `done` rows from the file's end, once it is ready; the block before
    // it is no longer needed.
    const PreparedBlock& block_of(qint64 done);

private:
    const int m_first;
    std::vector<std::unique_ptr<PreparedBlock>> m_blocks;
    size_t m_ready = 0;
    std::exception_ptr m_error;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};
