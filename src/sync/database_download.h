#pragma once
// The whole-database copy from another PC ("开始同步" of the client mode): GET /db, checked
// before anything local is touched, a backup of the local database kept, and the new content
// put into the live database through SQLite's backup API, so that a connection still open in
// the running program never sees a half-replaced file. The program is restarted afterwards.
#include <QString>
#include <functional>

struct DatabaseDownload {
    bool ok = false;
    qint64 bytes = 0;
    QString error;        // for the clerk
    QString backup_path;  // the copy of the local database taken before the replacement
};

// Downloads from IP:PORT with TOKEN into the database LIVE. STATUS, when given, receives the
// progress texts. Writes the operation-log row on success. Blocking: call it off the window
// thread.
DatabaseDownload download_master_database(const QString& ip, int port, const QString& token,
                                          const QString& live,
                                          const std::function<void(const QString&)>& status = {});
