/*
 * Implements the test fixtures as scope objects. Each constructor redirects one piece of
 * process-wide state: APPDATA, an environment variable, the program folder, that folder's
 * permissions and the effective user, or the clock. Each destructor puts that state back, so it is
 * restored even when a failed QVERIFY leaves the test early. TestDataDir also closes the shared
 * database connection on entry and on exit, so no connection opened on one test's folder reaches
 * the next. The free functions open their own SqliteConnection on a given file, or use the shared
 * connection in stored, and find built executables for child processes.
 */
#include "support/test_env.h"

#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/sqlite_db.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QtTest>

// QVERIFY2 in a constructor only records the failure and returns, so the rest of the setup is
// skipped.
TestDataDir::TestDataDir() {
    QVERIFY2(m_dir.isValid(), "temporary folder");
    m_saved_appdata = qgetenv("APPDATA");
    qputenv("APPDATA", m_dir.path().toUtf8());
    // The override is cleared and the connection closed after APPDATA changes, so the next open
    // finds the data folder through the new APPDATA.
    set_data_dir_override(QString());
    close_db_conn();
    set_clock_for_tests({});
    CURRENT_USER.set(QStringLiteral("admin"));
}

TestDataDir::~TestDataDir() {
    close_db_conn();
    set_data_dir_override(QString());
    // A null saved value means APPDATA was unset before, so it is unset again instead of being set
    // to empty.
    if (m_saved_appdata.isNull())
        qunsetenv("APPDATA");
    else
        qputenv("APPDATA", m_saved_appdata);
}

namespace {
void put_env(const char* name, const QByteArray& value) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
}  // namespace

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_saved(qgetenv(name)) {
    // The check makes sure an unset variable is saved as null, so the destructor unsets it again,
    // while a variable set to empty comes back empty.
    if (!qEnvironmentVariableIsSet(name)) m_saved = QByteArray();
    put_env(name, value);
}

ScopedEnv::~ScopedEnv() {
    put_env(m_name, m_saved);
}

PrivateProgramDir::PrivateProgramDir() {
    QDir().mkpath(path());
    // Readable for a test that drops to another user (the read-only program folder).
    QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
    // The program folder gets the same permissions as its private parent.
    QFile::setPermissions(path(), QFile::permissions(m_root.path()));
    set_app_dir_override(path());
}

PrivateProgramDir::~PrivateProgramDir() {
    set_app_dir_override(QString());
}

QString PrivateProgramDir::path() const {
    return m_root.path() + QStringLiteral("/program");
}

ReadOnlyProgramDir::ReadOnlyProgramDir(const QString& program_dir, const TestDataDir& env)
    : m_program_dir(QFile::encodeName(program_dir)) {
    // The data folder is made first, so both it and its parent can be opened to everyone and stay
    // writable after the switch to another user.
    QDir().mkpath(env.data_dir());
    for (const QString& open : {env.root(), env.data_dir()})
        ::chmod(QFile::encodeName(open).constData(), 0777);
    ::chmod(m_program_dir.constData(), 0555);
    // Only a root run switches user, and m_dropped records whether it succeeded, so the destructor
    // switches back only after a real drop.
    if (::geteuid() == 0) m_dropped = ::seteuid(65534) == 0;
}

ReadOnlyProgramDir::~ReadOnlyProgramDir() {
    // Root comes back before the chmod that reopens the folder. Failing to come back is fatal,
    // because later tests would run as the other user.
    if (m_dropped && ::seteuid(0) != 0) qFatal("cannot return to the test's own user");
    ::chmod(m_program_dir.constData(), 0755);
}

TestClock::TestClock(const QDateTime& start) : m_now(start) {
    // The lambda reads m_now through this, so advance moves the time that now_local returns.
    set_clock_for_tests([this] { return m_now; });
}

TestClock::~TestClock() {
    set_clock_for_tests({});
}

QString TestDataDir::data_dir() const {
    return m_dir.path() + QStringLiteral("/禾邻通");
}
QString TestDataDir::db_path() const {
    return data_dir() + QStringLiteral("/village.db");
}

void exec_sql(const QString& db_path, const QString& sql) {
    // The parent folder is made first, so a fixture can write an old database into a data folder
    // that does not exist yet.
    QDir().mkpath(QFileInfo(db_path).absolutePath());
    SqliteConnection conn(db_path);
    conn.exec_script(sql);
}

QVariant query_scalar(const QString& db_path, const QString& sql, const QVariantList& params) {
    SqliteConnection conn(db_path);
    return conn.scalar(sql, params);
}

QString built_program(const QString& name) {
    // HLT_BIN_DIR wins when it is set. Otherwise the bin folder beside the test binary's folder is
    // used.
    const QString dir = qEnvironmentVariable("HLT_BIN_DIR");
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")
                              : dir)
        .filePath(name);
}

QString stored(const QString& sql, const QVariantList& params) {
    auto conn = open_db();
    return conn->scalar(sql, params).toString();
}
