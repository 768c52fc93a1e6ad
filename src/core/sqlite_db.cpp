/*
 * Wraps the SQLite C API in owning classes that throw DbError, carrying SQLite's result code, when
 * a call fails. DbStatement compiles one statement, binds parameters, steps it and turns each
 * column into a QVariant; the rows it yields share one cached list of column names.
 * SqliteConnection opens a file in a chosen mode with a busy timeout; query, query_one, scalar and
 * exec each compile a fresh DbStatement, run it and finalize it on return. DbTransaction brackets
 * a batch with BEGIN IMMEDIATE and rolls back unless commit() succeeded.
 */
#include "core/sqlite_db.h"

#include <sqlite3.h>

DbError::DbError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), m_code(code) {}

bool DbError::is_busy() const {
    // Extended result codes are switched off when the connection opens, so prepare and step report
    // the primary codes compared here.
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

DbRow::DbRow(std::shared_ptr<const QStringList> names, QVector<QVariant> values)
    : m_names(std::move(names)), m_values(std::move(values)) {}

QVariant DbRow::operator[](const QString& name) const {
    if (!m_names) return {};
    // indexOf finds the first match: with two columns of the same name, e.g. from a join, the
    // first one wins.
    const int index = m_names->indexOf(name);
    return index < 0 ? QVariant() : m_values.at(index);
}

// ---- statement ----

DbStatement::DbStatement(SqliteConnection& conn, const QString& sql)
    : DbStatement(conn.handle(), sql) {}

DbStatement::DbStatement(sqlite3* db, const QString& sql) : m_db(db) {
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in sql is compiled; the tail is not returned, so text after it is
    // never run. exec_script runs several.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(message, rc);
    }
    // Text holding only whitespace or comments compiles without error to no statement; that case
    // throws with code 0.
    if (!m_stmt) throw DbError(QStringLiteral("empty statement"));
}

DbStatement::~DbStatement() {
    sqlite3_finalize(m_stmt);
}

void DbStatement::bind_all(const QVariantList& params) {
    // The count must match exactly: "SELECT ?, ?" with one value reports 2 expected and 1
    // supplied, and throws before anything is bound.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (expected != params.size())
        throw DbError(QStringLiteral("Incorrect number of bindings supplied. The current statement "
                                     "uses %1, and there are %2 supplied.")
                          .arg(expected)
                          .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int pos = i + 1;
        int rc;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(m_stmt, pos);
        } else {
            switch (v.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Long:
                case QMetaType::ULong:
                    rc = sqlite3_bind_int64(m_stmt, pos, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(m_stmt, pos, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray bytes = v.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, since bytes is destroyed at
                    // the end of this case.
                    rc = sqlite3_bind_blob64(m_stmt, pos, bytes.constData(), bytes.size(),
                                             SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    // Any other type, QString included, is bound as the UTF-8 of
                    // QVariant::toString(), copied like the blob.
                    const QByteArray utf8 = v.toString().toUtf8();
                    rc = sqlite3_bind_text64(m_stmt, pos, utf8.constData(), utf8.size(),
                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                }
            }
        }
        check(rc);
    }
}

void DbStatement::check(int rc) const {
    if (rc != SQLITE_OK) throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), rc);
}

void DbStatement::bind_text(int pos, const QByteArray& utf8) {
    check(sqlite3_bind_text64(m_stmt, pos, utf8.constData(), sqlite3_uint64(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
}

void DbStatement::bind_static(int pos, const char* utf8, int size) {
    // SQLITE_STATIC tells SQLite not to copy: the caller's buffer must stay unchanged through
    // every step until reset() clears the bindings.
    check(sqlite3_bind_text(m_stmt, pos, utf8, size, SQLITE_STATIC));
}

void DbStatement::bind_int64(int pos, qint64 value) {
    check(sqlite3_bind_int64(m_stmt, pos, value));
}

bool DbStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    // SQLITE_ROW and SQLITE_DONE are the only non-error outcomes; busy and every other code fall
    // through to the reset and the throw.
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throw DbError(message, rc);
}

void DbStatement::run() {
    // Any row the step yields is ignored; reset also clears the bindings, so each loop iteration
    // binds every parameter again.
    step();
    reset();
}

void DbStatement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int DbStatement::column_count() const {
    return sqlite3_column_count(m_stmt);
}

QVariant DbStatement::value(int index) const {
    // Integers come back as qint64 whatever their size; a NULL column falls to default and gives
    // an invalid QVariant.
    switch (sqlite3_column_type(m_stmt, index)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(m_stmt, index)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, index));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index)),
                                  sqlite3_column_bytes(m_stmt, index)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, index)),
                                       sqlite3_column_bytes(m_stmt, index)));
        default:
            return QVariant();
    }
}

QString DbStatement::text(int index) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, index)) : QString();
}

std::string_view column_utf8(sqlite3_stmt* stmt, int index) {
    // Through the column's value: one connection-lock round instead of two, which counts in
    // loops over every row. Connections are used by one thread at a time.
    sqlite3_value* value = sqlite3_column_value(stmt, index);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // The view points into SQLite's own buffer; copy it before the next step, reset or finalize.
    return bytes ? std::string_view(bytes, size_t(sqlite3_value_bytes(value)))
                 : std::string_view();
}

std::shared_ptr<const QStringList> DbStatement::column_names() const {
    // Built once per statement on first use and then shared with every DbRow, so a loop over many
    // rows makes a single name list.
    if (!m_names) {
        QStringList names;
        const int n = column_count();
        names.reserve(n);
        for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        m_names = std::make_shared<const QStringList>(std::move(names));
    }
    return m_names;
}

DbRow DbStatement::row() const {
    const int n = column_count();
    QVector<QVariant> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) values << value(i);
    return DbRow(column_names(), std::move(values));
}

// ---- connection ----

SqliteConnection::SqliteConnection(const QString& path, int busy_timeout_ms, Mode mode)
    : m_path(path) {
    // Each connection is used by one thread at a time (the shared one under its lock), so
    // SQLite's per-call connection mutex is not needed.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case Mode::ReadWriteCreate:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
        case Mode::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Mode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
    }
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite returns a handle even when opening fails, unless it cannot allocate one; that
        // handle must still be closed.
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(message, rc);
    }
    // For up to busy_timeout_ms SQLite retries a locked database before a call fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, busy_timeout_ms);
    sqlite3_extended_result_codes(m_db, 0);
}

SqliteConnection::~SqliteConnection() {
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // close_v2 defers the real close until every statement on the handle is finalized, instead
        // of failing with SQLITE_BUSY.
        sqlite3_close_v2(m_db);
    }
}

DbRows SqliteConnection::query(const QString& sql, const QVariantList& params) {
    DbStatement stmt(*this, sql);
    stmt.bind_all(params);
    DbRows rows;
    while (stmt.step()) rows.push_back(stmt.row());
    return rows;
}

std::optional<DbRow> SqliteConnection::query_one(const QString& sql, const QVariantList& params) {
    DbStatement stmt(*this, sql);
    stmt.bind_all(params);
    // Only the first row is read; the statement is finalized on return and any further rows are
    // dropped.
    if (stmt.step()) return stmt.row();
    return std::nullopt;
}

QVariant SqliteConnection::scalar(const QString& sql, const QVariantList& params) {
    DbStatement stmt(*this, sql);
    stmt.bind_all(params);
    return stmt.step() ? stmt.value(0) : QVariant();
}

void SqliteConnection::exec(const QString& sql, const QVariantList& params) {
    DbStatement stmt(*this, sql);
    stmt.bind_all(params);
    // Steps until SQLITE_DONE, discarding any rows, so a statement that returns rows still runs to
    // the end.
    while (stmt.step()) {
    }
}

void SqliteConnection::exec_script(const QString& sql) {
    char* err = nullptr;
    // sqlite3_exec runs the statements one after another and stops at the first error; those
    // already run keep their effect unless a transaction undoes them.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw DbError(message, rc);
    }
}

qint64 SqliteConnection::last_insert_id() const {
    return sqlite3_last_insert_rowid(m_db);
}
int SqliteConnection::changes() const {
    return sqlite3_changes(m_db);
}
bool SqliteConnection::in_transaction() const {
    return !sqlite3_get_autocommit(m_db);
}
// Every transaction of ours writes. BEGIN IMMEDIATE takes the write lock at once, so a
// transaction that reads before it writes waits for another writer (busy timeout) instead of
// failing with "database is locked" when it later needs the lock.
void SqliteConnection::begin() {
    exec_script(QStringLiteral("BEGIN IMMEDIATE"));
}
void SqliteConnection::commit() {
    // When no transaction is open, for instance because SQLite already rolled it back after an
    // error, commit and rollback do nothing.
    if (in_transaction()) exec_script(QStringLiteral("COMMIT"));
}
void SqliteConnection::rollback() {
    if (in_transaction()) exec_script(QStringLiteral("ROLLBACK"));
}
QString SqliteConnection::error_text() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

DbTransaction::DbTransaction(SqliteConnection& conn) : m_conn(conn) {
    m_conn.begin();
}
DbTransaction::~DbTransaction() {
    if (!m_done) {
        // DbError is swallowed because a destructor must not throw, most of all while an exception
        // is unwinding the stack.
        try {
            m_conn.rollback();
        } catch (const DbError&) {
        }
    }
}
void DbTransaction::commit() {
    // If COMMIT throws, m_done stays false and the destructor rolls the transaction back.
    m_conn.commit();
    m_done = true;
}

QString quote_identifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList table_columns(SqliteConnection& conn, const QString& table) {
    QStringList names;
    for (const DbRow& row :
         conn.query(QStringLiteral("PRAGMA table_info(%1)").arg(quote_identifier(table))))
        names << row.text(QStringLiteral("name"));
    return names;
}

bool table_exists(SqliteConnection& conn, const QString& table) {
    return conn
        .query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"),
                   {table})
        .has_value();
}
