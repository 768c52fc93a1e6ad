#pragma once
// Whole tables as JSON text, written straight from the SQLite statement: GET /api/data answers
// 100 000-row tables in one document, so no intermediate JSON tree is built, and streams it.
#include <functional>
#include <string>

class SqliteConnection;

// Receives the pieces of a streamed document; false when the receiver is gone.
using TableJsonSink = std::function<bool(const char* data, size_t size)>;

// Appends TEXT as a JSON string (quotes included): non-ASCII kept, control characters,
// quotes and backslashes escaped, invalid UTF-8 replaced by U+FFFD.
void append_json_string(std::string& out, const char* text, size_t length);

// "[{col: value, ...}, ...]" of every row of TABLE in stored order (rowid order); ROW_COUNT
// receives the number of rows. TABLE must already be checked against the whitelist.
// Throws DbError.
std::string table_rows_json(SqliteConnection& conn, const std::string& table, long long* row_count);

// The GET /api/data document {"table": ..., "count": n, "data": [...]}, written in one pass
// inside one read transaction (the count is taken first and always matches the rows), handed
// to SINK in pieces of about 256 KB as the rows are read: memory
// stays flat whatever the table size. Returns the number of rows. Throws DbError, also when
// SINK refuses a piece.
long long stream_table_document(SqliteConnection& conn, const std::string& table,
                                const TableJsonSink& sink);

// The entity tag of TABLE's content (its columns, and every value with its storage class), as a
// quoted HTTP entity tag: equal tags mean an unchanged table. Reads the whole table without
// writing JSON. Throws DbError.
std::string table_entity_tag(SqliteConnection& conn, const std::string& table);
