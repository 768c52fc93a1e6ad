#pragma once
// A picture on a dark background, fitted to the dialog with its proportions kept.
#include <QDialog>
#include <QPixmap>

class QLabel;

class ImagePreviewDialog : public QDialog {
    Q_OBJECT

public:
    explicit ImagePreviewDialog(const QString& image_path, QWidget* parent = nullptr);
    QLabel* picture_label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QPixmap m_image;
    QLabel* m_label = nullptr;
};
