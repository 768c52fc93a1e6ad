#include "shell/app_style.h"

#include "core/startup.h"

#include <QFile>
#include <QFont>
#include <exception>

QString FLAT_QSS() {
    static const QString text = [] {
        QFile file(QStringLiteral(":/style.qss"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

HltApplication::HltApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The same families and size as the style sheet's base rule, chosen before the first window:
    // the splash then draws with the font every later window uses, and only one CJK font file is
    // opened at start-up instead of the system default plus its CJK fallback and then this one.
    QFont base = font();
    base.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
    base.setPixelSize(13);
    setFont(base);
}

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
