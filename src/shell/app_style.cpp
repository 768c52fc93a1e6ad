#include "shell/app_style.h"

#include "core/startup.h"

#include <QFile>
#include <exception>

QString FLAT_QSS() {
    static const QString text = [] {
        QFile file(QStringLiteral(":/style.qss"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

HltApplication::HltApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void log_current_exception() {
    const QString type = current_exception_type_name();
    try {
        throw;
    } catch (const std::exception& e) {
        write_crash_log(type, QString::fromUtf8(e.what()));
    } catch (...) {
        write_crash_log(type, QStringLiteral("未知错误"));
    }
}

bool HltApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        log_current_exception();
    }
    return false;
}

void install_crash_hook() {
    std::set_terminate([] {
        if (std::current_exception()) {
            try {
                log_current_exception();
            } catch (...) {
            }
        } else {
            write_crash_log(QStringLiteral("terminate"), QStringLiteral("程序异常终止"));
        }
        std::abort();
    });
}
