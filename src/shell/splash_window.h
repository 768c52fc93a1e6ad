#pragma once
// The start-up window with the logo, the version and a progress bar.

#include <QPixmap>
#include <QWidget>

class SplashWindow : public QWidget {
    Q_OBJECT

public:
    explicit SplashWindow(QWidget* parent = nullptr);
    // Updates the status line and the bar, then lets the window repaint while start-up blocks.
    void set_progress(const QString& text, int percent);
    QString status_text() const { return m_status; }
    int percent() const { return m_percent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_logo;  // scaled to fit 80 x 80; null when no logo could be read
    QString m_status;
    int m_percent = 0;
};
