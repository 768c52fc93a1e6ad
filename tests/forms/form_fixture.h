#pragma once
// A throw-away data folder and program folder with the schema, and small writers of forms and
// files for the forms' tests.
#include "core/paths.h"
#include "core/schema.h"
#include "forms/form_store.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

struct FormFixture {
    TestDataDir env;
    PrivateProgramDir program;

    FormFixture() { init_db(); }

    // A form with FIELDS (name, type, options JSON), stored in that order.
    qint64 add_form(const QString& name, const QList<QStringList>& fields) {
        const qint64 id = *db_add_form(name, QString(), QStringLiteral("admin"));
        int order = 0;
        for (const QStringList& field : fields)
            db_add_field(id, field.value(0), field.value(1), false, field.value(2), ++order);
        return id;
    }
    QString files_dir() const { return get_custom_form_files_dir(); }
};

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small real picture.
inline bool write_png(const QString& path, const QColor& colour = Qt::darkGreen) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}
