#pragma once
// A write transaction that takes the write lock at its start (BEGIN IMMEDIATE). A deferred
// transaction that reads first and writes later cannot wait for another writer: SQLite answers
// "database is locked" at once instead of calling the busy handler. The sync server writes
// while the GUI and sub-account peers write too, so its read-then-write requests start here.
#include "core/sqlite_db.h"

class WriteTransaction {
public:
    explicit WriteTransaction(SqliteConnection& conn) : m_conn(conn) {
        m_conn.exec_script(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~WriteTransaction() {
        if (!m_done) {
            try {
                m_conn.rollback();
            } catch (const DbError&) {
            }
        }
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit() {
        m_conn.commit();
        m_done = true;
    }

private:
    SqliteConnection& m_conn;
    bool m_done = false;
};
