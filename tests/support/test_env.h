#pragma once
// A throw-away data folder for one test: APPDATA points at a temporary folder, the shared
// connection and every cache start empty, the current user is "admin".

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

// Runs SQL on a file directly (fixtures of old databases).
void exec_sql(const QString& db_path, const QString& sql);
QVariant query_scalar(const QString& db_path, const QString& sql, const QVariantList& params = {});
// The first value of a query on the test's own database (the shared data folder), as text.
QString stored(const QString& sql, const QVariantList& params = {});

// The built program folder (set by CTest) and the path of a built executable.
QString built_program(const QString& name);
