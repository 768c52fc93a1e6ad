#pragma once
// A throw-away data folder with the schema, a folder for the clerk's own files, Word forms
// written by python-docx from a short JSON description, spreadsheets written by openpyxl, and
// python's reading of the filled copies.
#include "core/schema.h"
#include "office/python_fixture.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

struct DocumentFixture {
    TestDataDir env;
    QTemporaryDir outside;

    DocumentFixture() { init_db(); }

    // A .docx made by form_fixture.py from its JSON description (see the script).
    QString form(const QString& name, const QByteArray& blocks) const {
        const QString path = outside.filePath(name);
        const PythonRun run = run_python(script("form_fixture.py"), {path}, blocks);
        if (!run.ok) qFatal("%s", qPrintable(run.error));
        return path;
    }

    // An .xlsx made by openpyxl: the rows of the active sheet (JSON list of lists; null cells
    // stay empty).
    QString workbook(const QString& name, const QByteArray& rows) const {
        const QString path = outside.filePath(name);
        const PythonRun run = run_python(
            QStringLiteral("import json, sys\nfrom openpyxl import Workbook\nwb = Workbook()\n"
                           "ws = wb.active\nws.title = '名单'\n"
                           "for row in json.load(sys.stdin): ws.append(row)\n"
                           "wb.create_sheet('说明')['A1'] = '不动'\nwb.save(sys.argv[1])\n"),
            {path}, rows);
        if (!run.ok) qFatal("%s", qPrintable(run.error));
        return path;
    }

    QString write_file(const QString& name, const QByteArray& bytes) const {
        const QString path = outside.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

    // python-docx's reading: {"paragraphs": [...], "tables": [[[cell, ...], ...], ...],
    // "nested": [...], "header": text}.
    static QJsonObject inspect_docx(const QString& path) {
        const PythonRun run = run_python(script("word_inspect.py"), {path});
        if (!run.ok) qWarning("%s", qPrintable(run.error));
        return QJsonDocument::fromJson(run.out).object();
    }

    // openpyxl's reading of the active sheet: rows of values (numbers stay numbers).
    static QJsonArray inspect_xlsx(const QString& path) {
        const PythonRun run = run_python(
            QStringLiteral("import json, sys\nfrom openpyxl import load_workbook\n"
                           "ws = load_workbook(sys.argv[1]).active\n"
                           "print(json.dumps([list(r) for r in ws.iter_rows(values_only=True)], "
                           "ensure_ascii=False))\n"),
            {path});
        if (!run.ok) qWarning("%s", qPrintable(run.error));
        return QJsonDocument::fromJson(run.out).array();
    }

    static QByteArray digest(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    static QString script(const char* name) {
        QFile file(QStringLiteral(DOCUMENTS_SCRIPTS_DIR "/") + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly)) qFatal("missing script %s", name);
        return QString::fromUtf8(file.readAll());
    }
};

// One table's rows as python-docx read them, each row's cells joined by "|" (line breaks of
// cells merged by python-docx dropped).
inline QStringList table_lines(const QJsonObject& inspected, int table) {
    QStringList lines;
    for (const QJsonValue& row : inspected.value(QStringLiteral("tables")).toArray().at(table).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString().remove(QLatin1Char('\n'));
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}
