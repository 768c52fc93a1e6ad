#pragma once
// A throw-away data folder for one test: APPDATA points at a temporary folder, the shared
// connection and every cache start empty, the current user is "admin".

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

class TestDataDir {
public:
    TestDataDir();
    ~TestDataDir();
    QString root() const { return m_dir.path(); }  // what APPDATA points at
    QString data_dir() const;                      // root + "/禾邻通"
    QString db_path() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved_appdata;
};

// Sets an environment variable (a null value unsets it) until the end of the scope, also when
// the test fails.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
};

// A program folder of the test's own, used as the program's for the fixture's life: nothing the
// test writes lands beside the built executables, and nothing left there (a stray village.db,
// a default_logo.png) changes the test. The folder sits one level down in a private folder,
// because the old-database search also looks at the program folder's parent.
class PrivateProgramDir {
public:
    PrivateProgramDir();
    ~PrivateProgramDir();
    PrivateProgramDir(const PrivateProgramDir&) = delete;
    PrivateProgramDir& operator=(const PrivateProgramDir&) = delete;
    QString path() const;

private:
    QTemporaryDir m_root;
};

// The program folder made read-only for this process while the data folder stays writable.
// Permissions alone do not stop the superuser, so a test run by root also takes an unprivileged
// effective user, given back at the end of the scope.
class ReadOnlyProgramDir {
public:
    ReadOnlyProgramDir(const QString& program_dir, const TestDataDir& env);
    ~ReadOnlyProgramDir();
    ReadOnlyProgramDir(const ReadOnlyProgramDir&) = delete;
    ReadOnlyProgramDir& operator=(const ReadOnlyProgramDir&) = delete;

private:
    QByteArray m_program_dir;
    bool m_dropped = false;
};

// The clock of now_local() stands still at START until advanced; the system clock comes back
// at the end of the scope, also when the test fails.
class TestClock {
public:
    explicit TestClock(const QDateTime& start);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};

// Runs SQL on a file directly (fixtures of old databases).
void exec_sql(const QString& db_path, const QString& sql);
QVariant query_scalar(const QString& db_path, const QString& sql, const QVariantList& params = {});
// The first value of a query on the test's own database (the shared data folder), as text.
QString stored(const QString& sql, const QVariantList& params = {});

// The built program folder (set by CTest) and the path of a built executable.
QString built_program(const QString& name);
