#pragma once
// The start-up window with the logo, the version and a progress bar.

#include <QImage>
#include <QPixmap>
#include <QWidget>

class SplashWindow : public QWidget {
    Q_OBJECT

public:
    explicit SplashWindow(QWidget* parent = nullptr);
    // With the logo already read by read_logo (start-up reads it on a worker thread).
    explicit SplashWindow(const QImage& logo, QWidget* parent = nullptr);
    // "default_logo.png" of the resource folder or the program folder (else the built-in copy),
    // scaled to fit the logo row. Needs no application object.
    static QImage read_logo();
    // Updates the status line and the bar, then lets the window repaint while start-up blocks.
    void set_progress(const QString& text, int percent);
    QString status_text() const { return m_status; }
    int percent() const { return m_percent; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_logo;  // scaled to fit 80 x 80; null when no logo could be read
    QString m_status;
    int m_percent = 0;
};
