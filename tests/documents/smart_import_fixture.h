#pragma once
// Files for the smart import tests, written by openpyxl, xlsxwriter and python-docx.

#include "office/python_fixture.h"

#include <QFile>
#include <QString>

// Writes the fixture KIND (see scripts/smart_import_fixtures.py) to path; false with the
// reason in *error.
inline bool write_smart_import_fixture(const QString& kind, const QString& path,
                                       QString* error) {
    QFile file(QStringLiteral(SMART_IMPORT_SCRIPTS_DIR "/smart_import_fixtures.py"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("找不到脚本 ") + file.fileName();
        return false;
    }
    const PythonRun run = run_python(QString::fromUtf8(file.readAll()), {kind, path});
    if (!run.ok) *error = run.error;
    return run.ok;
}

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
