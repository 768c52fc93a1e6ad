#pragma once
// Runs /usr/bin/python3 with a script (fixtures made by openpyxl, python-docx, xlsxwriter,
// xlwt, and read-backs of our own files). A missing module fails the test with its name.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct PythonRun {
    bool ok = false;
    QByteArray out;
    QString error;  // stderr or the reason it did not run
};

PythonRun run_python(const QString& script, const QStringList& args = {},
                     const QByteArray& input = {});

// Runs one of the scripts in tests/office/scripts.
PythonRun run_python_script(const char* name, const QStringList& args = {},
                            const QByteArray& input = {});

// For QVERIFY2: runs and returns stdout; records the failure text in `error`.
#define PY_OK(run) QVERIFY2((run).ok, qPrintable((run).error))
