// SQLite, opened on first use (see lazy_library.h): the database worker's first call loads it,
// so that its loading and relocation happen beside the window thread instead of before it.
#include "platform/lazy_library.h"

#include <sqlite3.h>

// Binds HLT_FORWARD to SQLite's file name. The aliases below give one-word names to the callback
// pointer types of the SQLite API for the parameter lists. They must keep exactly the header's
// types, because each forward redeclares the header's function.
#define SQLITE_FORWARD(result, name, params, args) \
    HLT_FORWARD(HLT_SONAME_SQLITE, result, name, params, args)

using Destructor = void (*)(void*);
using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);
using FinalFunction = void (*)(sqlite3_context*);
using ExecCallback = int (*)(void*, int, char**, char**);

// Each forward redeclares a function from sqlite3.h with its exact parameter types, so the
// database code calls these names unchanged. The first call of any of them, made on the database
// worker, takes lazy_library_function's mutex and opens the library. Each name's own
// function-local static then resolves that function's address once; C++ makes that initialization
// thread-safe, and later calls go straight through the stored pointer. If the library or a symbol
// is missing, that first call throws std::runtime_error and the static stays uninitialized, so the
// next call tries the lookup again.
SQLITE_FORWARD(int, sqlite3_open_v2, (const char* file, sqlite3** db, int flags, const char* vfs),
               (file, db, flags, vfs))
SQLITE_FORWARD(int, sqlite3_close, (sqlite3 * db), (db))
SQLITE_FORWARD(int, sqlite3_close_v2, (sqlite3 * db), (db))
SQLITE_FORWARD(int, sqlite3_busy_timeout, (sqlite3 * db, int ms), (db, ms))
SQLITE_FORWARD(int, sqlite3_extended_result_codes, (sqlite3 * db, int on), (db, on))
SQLITE_FORWARD(int, sqlite3_exec,
               (sqlite3 * db, const char* sql, ExecCallback callback, void* argument, char** error),
               (db, sql, callback, argument, error))
SQLITE_FORWARD(const char*, sqlite3_errmsg, (sqlite3 * db), (db))
SQLITE_FORWARD(const char*, sqlite3_errstr, (int code), (code))
SQLITE_FORWARD(int, sqlite3_changes, (sqlite3 * db), (db))
SQLITE_FORWARD(sqlite3_int64, sqlite3_last_insert_rowid, (sqlite3 * db), (db))
SQLITE_FORWARD(int, sqlite3_get_autocommit, (sqlite3 * db), (db))
SQLITE_FORWARD(void, sqlite3_free, (void* memory), (memory))
SQLITE_FORWARD(int, sqlite3_sleep, (int ms), (ms))
SQLITE_FORWARD(int, sqlite3_create_function,
               (sqlite3 * db, const char* name, int arguments, int encoding, void* context,
                ScalarFunction function, ScalarFunction step, FinalFunction final),
               (db, name, arguments, encoding, context, function, step, final))
SQLITE_FORWARD(int, sqlite3_prepare_v2,
               (sqlite3 * db, const char* sql, int bytes, sqlite3_stmt** statement,
                const char** tail),
               (db, sql, bytes, statement, tail))
SQLITE_FORWARD(int, sqlite3_step, (sqlite3_stmt * statement), (statement))
SQLITE_FORWARD(int, sqlite3_reset, (sqlite3_stmt * statement), (statement))
SQLITE_FORWARD(int, sqlite3_finalize, (sqlite3_stmt * statement), (statement))
SQLITE_FORWARD(int, sqlite3_clear_bindings, (sqlite3_stmt * statement), (statement))
SQLITE_FORWARD(int, sqlite3_bind_parameter_count, (sqlite3_stmt * statement), (statement))
SQLITE_FORWARD(int, sqlite3_bind_null, (sqlite3_stmt * statement, int index), (statement, index))
SQLITE_FORWARD(int, sqlite3_bind_int64, (sqlite3_stmt * statement, int index, sqlite3_int64 value),
               (statement, index, value))
SQLITE_FORWARD(int, sqlite3_bind_double, (sqlite3_stmt * statement, int index, double value),
               (statement, index, value))
SQLITE_FORWARD(int, sqlite3_bind_text,
               (sqlite3_stmt * statement, int index, const char* text, int bytes,
                Destructor destructor),
               (statement, index, text, bytes, destructor))
SQLITE_FORWARD(int, sqlite3_bind_text64,
               (sqlite3_stmt * statement, int index, const char* text, sqlite3_uint64 bytes,
                Destructor destructor, unsigned char encoding),
               (statement, index, text, bytes, destructor, encoding))
SQLITE_FORWARD(int, sqlite3_bind_blob64,
               (sqlite3_stmt * statement, int index, const void* data, sqlite3_uint64 bytes,
                Destructor destructor),
               (statement, index, data, bytes, destructor))
SQLITE_FORWARD(int, sqlite3_column_count, (sqlite3_stmt * statement), (statement))
SQLITE_FORWARD(const char*, sqlite3_column_name, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(int, sqlite3_column_type, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(sqlite3_int64, sqlite3_column_int64, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(double, sqlite3_column_double, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(const unsigned char*, sqlite3_column_text, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(const void*, sqlite3_column_blob, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(int, sqlite3_column_bytes, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(sqlite3_value*, sqlite3_column_value, (sqlite3_stmt * statement, int column),
               (statement, column))
SQLITE_FORWARD(const unsigned char*, sqlite3_value_text, (sqlite3_value * value), (value))
SQLITE_FORWARD(int, sqlite3_value_bytes, (sqlite3_value * value), (value))
SQLITE_FORWARD(void, sqlite3_result_null, (sqlite3_context * context), (context))
SQLITE_FORWARD(void, sqlite3_result_int64, (sqlite3_context * context, sqlite3_int64 value),
               (context, value))
SQLITE_FORWARD(sqlite3_backup*, sqlite3_backup_init,
               (sqlite3 * destination, const char* destination_name, sqlite3* source,
                const char* source_name),
               (destination, destination_name, source, source_name))
SQLITE_FORWARD(int, sqlite3_backup_step, (sqlite3_backup * backup, int pages), (backup, pages))
SQLITE_FORWARD(int, sqlite3_backup_finish, (sqlite3_backup * backup), (backup))
