/*
 * Loads a scaled picture of an attached file and reports it as Ok, Broken or Missing, and supplies
 * the style sheet for the buttons that show it.
 */
#include "forms/form_thumbnail.h"

#include <QFileInfo>
#include <QImageReader>

QString form_file_button_style() {
    return QStringLiteral(
        "QPushButton { background: #f5f7fa; color: #606266; border: 1px solid #dcdfe6;"
        " border-radius: 4px; padding: 1px; font-size: 12px; }"
        "QPushButton:hover { border-color: #409eff; color: #409eff; }");
}

FormThumbnail load_form_thumbnail(const QString& path, int side) {
    FormThumbnail thumbnail;
    // A path that is empty or not a file stays Missing, and any later decode failure reports
    // Broken.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return thumbnail;
    thumbnail.state = FormThumbnail::State::Broken;
    QImageReader reader(path);
    // Orientation metadata is applied, so rotated photos show upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) return thumbnail;
    thumbnail.state = FormThumbnail::State::Ok;
    // The final scaling still fits an image whose size the header did not give.
    thumbnail.pixmap = QPixmap::fromImage(
        image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return thumbnail;
}
