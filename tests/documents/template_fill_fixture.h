/*
 * Sets up a temporary database holding five resident rows, then runs Python scripts from the
 * documents scripts folder to write spreadsheet and Word templates into a separate temporary
 * folder and to read filled files back as JSON. A failure while writing a template stops the test
 * outright. A failure while reading only logs a warning and hands back an empty object or list.
 * The constructor calls init_db before adding rows, so the schema exists before any insert.
 */
#pragma once
// A throw-away data folder with residents to fill templates from, templates written by
// openpyxl, xlsxwriter and python-docx, and those libraries' reading of the filled files.
#include "core/paths.h"
#include "core/schema.h"
#include "office/python_fixture.h"
#include "support/test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

struct TemplateFillFixture {
    TestDataDir env;
    QTemporaryDir outside;  // where the clerk's own files lie

    // 张三 twice (the first row counts), 李四, 赵六 with nothing but a name, 孙七.
    TemplateFillFixture() {
        init_db();
        add_resident("张三", "110101199001011234", "男", "13800000001", "幸福路1号", "农业银行",
                     "6228480000000000011");
        add_resident("李四", "110101198502023456", "女", "13800000002", "幸福路2号", "", "");
        add_resident("赵六", "", "", "", "", "", "");
        add_resident("孙七", "110101197003034567", "男", "13800000004", "", "", "");
        // A second 张三 with other details, inserted after the first, so the two rows differ only by
        // insertion order and their data.
        add_resident("张三", "999999999999999999", "男", "13999999999", "别处", "", "");
    }

    static void add_resident(const QString& name, const QString& idcard, const QString& gender,
                             const QString& phone, const QString& house_no,
                             const QString& bank_name, const QString& bank_card) {
        // The seven values are joined with "', '" and wrapped in the outer quotes, so each lands
        // in its own quoted SQL literal, e.g. ('赵六', '', '', '', '', '', '').
        exec_sql(DB_NAME(),
                 QStringLiteral("INSERT INTO resident (name, idcard, gender, phone, house_no, "
                                "bank_name, bank_card) VALUES ('%1')")
                     .arg(QStringList{name, idcard, gender, phone, house_no, bank_name, bank_card}
                              .join(QStringLiteral("', '"))));
    }

    QString path(const QString& name) const { return outside.filePath(name); }

    // sheet_template.py's KIND ("openpyxl", "xlsxwriter", "row11").
    QString sheet_template(const QString& kind) const {
        // The name is built from the kind, e.g. "row11" gives row11_模板.xlsx inside outside.
        const QString file = path(kind + QStringLiteral("_模板.xlsx"));
        must(run_python(script("sheet_template.py"), {kind, file}));
        return file;
    }
    QString word_template() const {
        const QString file = path(QStringLiteral("申请表.docx"));
        must(run_python(script("word_template.py"), {file}));
        return file;
    }

    static QJsonObject inspect_sheet(const QString& file) { return json(script("sheet_inspect.py"), {file}).object(); }
    static QJsonObject inspect_word(const QString& file) { return json(script("word_inspect.py"), {file}).object(); }
    static QStringList changed_parts(const QString& a, const QString& b) {
        QStringList out;
        // A failed or non-JSON run parses to a null document, whose array() is empty, so the list
        // comes back empty.
        for (const QJsonValue& v : json(script("zip_changes.py"), {a, b}).array()) out << v.toString();
        return out;
    }

    static QString script(const char* name) {
        QFile file(QStringLiteral(DOCUMENTS_SCRIPTS_DIR "/") + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly)) qFatal("missing script %s", name);
        return QString::fromUtf8(file.readAll());
    }

private:
    // Aborts the whole test process through qFatal, so a missing template never reaches the fill
    // code.
    static void must(const PythonRun& run) {
        if (!run.ok) qFatal("%s", qPrintable(run.error));
    }
    // Parses the script's stdout; the caller picks object() or array() to suit the script's
    // output.
    static QJsonDocument json(const QString& script, const QStringList& args) {
        const PythonRun run = run_python(script, args);
        if (!run.ok) qWarning("%s", qPrintable(run.error));
        return QJsonDocument::fromJson(run.out);
    }
};
