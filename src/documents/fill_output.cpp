/*
 * Converts stored values to cell text, and rejects an output path that resolves to the same file
 * as its template.
 */
#include "documents/fill_output.h"

#include "office/cell_text.h"

#include <QFileInfo>

QString fill_value_text(const QVariant& value) {
    if (value.isNull()) return {};
    // Only doubles go through float_text; integers, strings and other types use QVariant's own
    // text conversion.
    if (value.typeId() == QMetaType::Double) return float_text(value.toDouble());
    return value.toString();
}

QString output_replaces_template(const QString& template_path, const QString& output_path) {
    const QFileInfo in(template_path);
    const QFileInfo out(output_path);
    const QString in_path = in.canonicalFilePath();
    // An output that does not exist yet has no canonical path, so its absolute path is compared. A
    // template that does not exist gives an empty path and no objection.
    const QString out_path = out.exists() ? out.canonicalFilePath() : out.absoluteFilePath();
    if (in_path.isEmpty() || in_path != out_path) return {};
    return QStringLiteral("保存路径不能与模板文件相同，请另选文件名（模板文件不会被覆盖）");
}
