#pragma once
// The application-wide style sheet and the application object with the crash hook.

#include <QApplication>
#include <QString>

// The style sheet (resources/style.qss, compiled into the program).
QString FLAT_QSS();

// The application object. An exception escaping an event handler is written to the crash log
// and the program goes on running.
class HltApplication : public QApplication {
public:
    HltApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Writes the crash log for the exception being handled (call inside a catch block).
void log_current_exception();
// Uncaught errors elsewhere (a thread, a destructor) are logged before the process ends.
void install_crash_hook();
