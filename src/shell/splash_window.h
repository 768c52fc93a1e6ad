#pragma once
// The start-up window with the logo, the version and a progress bar.

#include <QWidget>

class QLabel;
class QProgressBar;

class SplashWindow : public QWidget {
    Q_OBJECT

public:
    explicit SplashWindow(QWidget* parent = nullptr);
    // Updates the status line and the bar, then lets the window repaint while start-up blocks.
    void set_progress(const QString& text, int percent);

private:
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
};
