/*
 * Loads one image file into a dark dialog and shows it in a centred label, rescaled with its
 * proportions kept whenever the dialog is resized; a file that cannot be read leaves the label
 * showing failure text instead.
 */
#include "forms/image_preview_dialog.h"

#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ImagePreviewDialog::ImagePreviewDialog(const QString& image_path, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("图片预览"));
    resize(900, 680);
    setStyleSheet(QStringLiteral("ImagePreviewDialog { background: #1e1e1e; }"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("preview_picture"));
    m_label->setAlignment(Qt::AlignCenter);
    // A 1×1 minimum lets the label shrink below the pixmap's size, so fit() can scale the picture
    // down when the dialog gets smaller.
    m_label->setMinimumSize(1, 1);
    m_label->setStyleSheet(QStringLiteral("color: #eeeeee; font-size: 16px;"));
    layout->addWidget(m_label, 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignCenter);

    QImageReader reader(image_path);
    // Applies the orientation stored in the file, such as an EXIF rotation, before the pixmap is
    // made.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        m_label->setText(QStringLiteral("图片加载失败"));
    else
        m_image = QPixmap::fromImage(image);
    fit();
}

void ImagePreviewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fit();
}

void ImagePreviewDialog::fit() {
    if (m_image.isNull()) return;
    // The 20-pixel margin is taken from the label's current size; a label smaller than that leaves
    // the previous pixmap in place.
    const QSize room = m_label->size() - QSize(20, 20);
    if (room.width() <= 0 || room.height() <= 0) return;
    m_label->setPixmap(m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
