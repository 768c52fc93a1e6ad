#pragma once
// A small RAII layer over the SQLite C API. Values are always bound as parameters; a failing
// call throws DbError, which storage helpers catch and turn into a neutral result.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class DbError : public std::runtime_error {
public:
    // code: SQLite's result code when SQLite reported the failure, else 0.
    explicit DbError(const QString& message, int code = 0);
    QString text() const { return QString::fromUtf8(what()); }
    int code() const { return m_code; }
    // Another connection held a lock past the busy timeout: the file is in use, not damaged.
    bool is_busy() const;

private:
    int m_code = 0;
};

// One result row, addressable by position and by column name.
class DbRow {
public:
    DbRow() = default;
    DbRow(std::shared_ptr<const QStringList> names, QVector<QVariant> values);

    int size() const { return m_values.size(); }
    const QVariant& operator[](int index) const { return m_values.at(index); }
    // A column that the row lacks gives a null value.
    QVariant operator[](const QString& name) const;
    QString text(int index) const { return m_values.at(index).toString(); }
    QString text(const QString& name) const { return (*this)[name].toString(); }
    const QStringList& names() const { return *m_names; }
    const QVector<QVariant>& values() const { return m_values; }

private:
    std::shared_ptr<const QStringList> m_names;
    QVector<QVariant> m_values;
};
using DbRows = QVector<DbRow>;

class SqliteConnection;

// A prepared statement for loops: bind, step, reset.
// A result column's UTF-8 bytes, valid until the next step; empty for NULL. For loops that
// read through the C API.
std::string_view column_utf8(sqlite3_stmt* stmt, int index);

class DbStatement {
public:
    DbStatement(SqliteConnection& conn, const QString& sql);
    // On a raw handle, for loops that read through the C API (get()).
    DbStatement(sqlite3* db, const QString& sql);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    void bind_all(const QVariantList& params);
    // Single binds for hot loops: UTF-8 text copied, UTF-8 text that must stay unchanged until
    // the statement is reset, and an integer.
    void bind_text(int pos, const QByteArray& utf8);
    void bind_static(int pos, const char* utf8, int size);
    void bind_int64(int pos, qint64 value);
    // Steps once; true while a row is available. A failing step resets the statement.
    bool step();
    void reset();
    // One step and a reset (inserts in a loop).
    void run();
    sqlite3_stmt* get() const { return m_stmt; }
    int column_count() const;
    QVariant value(int index) const;
    // The column as text; NULL gives an empty text. Cheaper than value() in long loops.
    QString text(int index) const;
    // The column's UTF-8 bytes, valid until the next step; empty for NULL.
    std::string_view utf8(int index) const { return column_utf8(m_stmt, index); }
    DbRow row() const;
    std::shared_ptr<const QStringList> column_names() const;

private:
    void check(int rc) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    mutable std::shared_ptr<const QStringList> m_names;
};

class SqliteConnection {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };
    static constexpr int DEFAULT_BUSY_TIMEOUT_MS = 5000;
    static constexpr int LONG_BUSY_TIMEOUT_MS = 10000;

    explicit SqliteConnection(const QString& path, int busy_timeout_ms = DEFAULT_BUSY_TIMEOUT_MS,
                              Mode mode = Mode::ReadWriteCreate);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs one statement with bound parameters; returns its rows (empty for a write).
    DbRows query(const QString& sql, const QVariantList& params = {});
    std::optional<DbRow> query_one(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or a null value.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    void exec(const QString& sql, const QVariantList& params = {});
    // Several statements without parameters (schema scripts).
    void exec_script(const QString& sql);

    qint64 last_insert_id() const;
    int changes() const;
    bool in_transaction() const;
    void begin();
    void commit();
    void rollback();

    QString error_text() const;
    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

// Begins (immediately holding the write lock) on construction and rolls back on destruction
// unless committed: one transaction per batch.
class DbTransaction {
public:
    explicit DbTransaction(SqliteConnection& conn);
    ~DbTransaction();
    void commit();

private:
    SqliteConnection& m_conn;
    bool m_done = false;
};

// Quotes an identifier that the caller has already checked against the registry or
// PRAGMA table_info; never use it on outside input that was not checked.
QString quote_identifier(const QString& name);

// Names of the columns of a table, in order (empty when the table does not exist).
QStringList table_columns(SqliteConnection& conn, const QString& table);
bool table_exists(SqliteConnection& conn, const QString& table);
