#pragma once
// Whole tables as JSON text, written straight from the SQLite statement: GET /api/data answers
// 100 000-row tables in one document, so no intermediate JSON tree is built.
#include <string>

class SqliteConnection;

// Appends TEXT as a JSON string (quotes included): non-ASCII kept, control characters,
// quotes and backslashes escaped, invalid UTF-8 replaced by U+FFFD.
void append_json_string(std::string& out, const char* text, size_t length);

// "[{col: value, ...}, ...]" of every row of TABLE in stored order (rowid order); ROW_COUNT
// receives the number of rows. TABLE must already be checked against the whitelist.
// Throws DbError.
std::string table_rows_json(SqliteConnection& conn, const std::string& table, long long* row_count);

// The GET /api/data document {"table": ..., "count": n, "data": [...]}, written in one pass
// inside one read transaction (the count is taken first and always matches the rows).
std::string table_document_json(SqliteConnection& conn, const std::string& table,
                                long long* row_count);
