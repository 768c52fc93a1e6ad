#pragma once
// What a serving thread keeps between requests: its own database connection and the sync
// credentials read through it. Opening the database and parsing its schema cost more than a
// heartbeat itself, so neither happens per request.
#include <QByteArray>
#include <QString>

class SqliteConnection;

// The calling thread's connection on DB_NAME, opened on first use and again when the data
// folder moved or the database file was replaced. Throws DbError when it cannot be opened.
SqliteConnection& serving_connection();

struct SyncCredentials {
    QByteArray key;    // the secret, UTF-8; empty when none could be made (nobody gets in)
    QByteArray token;  // its HMAC token
};
// The current secret and token. Read again whenever another connection has committed since
// the last read (SQLite's data_version), so a saved secret counts from the next request.
const SyncCredentials& serving_credentials();
