#pragma once
// What the page benchmarks share: the process's CPU time, painting a widget's first screen, and
// a warm window to time a page in as a clerk opens it in the running program (the font database
// and the style already loaded by the login dialog) rather than as the first window of a fresh
// process.
#include <QApplication>
#include <QLineEdit>
#include <ctime>
#include <memory>

// CPU milliseconds of the whole process so far, every thread.
inline double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Lets WIDGET lay out and renders it, as its first screen is painted.
inline void paint(QWidget* widget) {
    QApplication::processEvents();
    widget->grab();
}

// A shown line edit with Chinese text in the program's style; keep it while timing.
inline std::unique_ptr<QWidget> warm_window() {
    auto window = std::make_unique<QLineEdit>(QStringLiteral("禾邻通 居户档案 门牌号 户主姓名"));
    window->show();
    paint(window.get());
    return window;
}
