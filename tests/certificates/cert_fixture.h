#pragma once
// A throw-away data folder and program folder with the schema, a certificate template made by
// python-docx, residents to fill it from, and python-docx's reading of an issued file.
#include "core/paths.h"
#include "core/schema.h"
#include "office/python_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

struct CertFixture {
    TestDataDir env;
    PrivateProgramDir program;
    QTemporaryDir outside;  // where the clerk's own files lie

    CertFixture() { init_db(); }

    // The template of cert_template_fixture.py: placeholders 姓名 (split over runs, repeated, in
    // the table), 性别, "{{ 地址 }}", 开具单位, 日期, 身份证号 (split, in the table), 页眉 (header).
    QString word_template(const QString& name = QStringLiteral("居住证明.docx")) const {
        const QString path = outside.filePath(name);
        const PythonRun run = run_python(script("cert_template_fixture.py"), {path});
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

    static void add_resident(const QStringList& values) {
        exec_sql(DB_NAME(),
                 QStringLiteral("INSERT INTO resident (name, idcard, gender, birth_date, phone, "
                                "house_no, relation, family_count, grid_worker) VALUES ('%1')")
                     .arg(values.join(QStringLiteral("', '"))));
    }

    // What python-docx reads from an issued file.
    static QJsonObject inspect(const QString& path) {
        const PythonRun run = run_python(script("cert_inspect.py"), {path});
        if (!run.ok) qWarning("%s", qPrintable(run.error));
        return QJsonDocument::fromJson(run.out).object();
    }

    static QString script(const char* name) {
        QFile file(QStringLiteral(CERT_SCRIPTS_DIR "/") + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly)) qFatal("missing script %s", name);
        return QString::fromUtf8(file.readAll());
    }
};
