#include "ui/app_style.h"

#include "core/startup.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <exception>

namespace {
const QString FONT_FAMILY_KEY = QStringLiteral("font-family:");

QString style_sheet_file() {
    QFile file(QStringLiteral(":/style.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Where the value of the sheet's first font-family declaration lies (up to its ";").
std::pair<qsizetype, qsizetype> font_list_span(const QString& sheet) {
    const qsizetype key = sheet.indexOf(FONT_FAMILY_KEY);
    if (key < 0) return {-1, -1};
    const qsizetype begin = key + FONT_FAMILY_KEY.size();
    const qsizetype end = sheet.indexOf(QLatin1Char(';'), begin);
    return {begin, end < 0 ? sheet.size() : end};
}
}  // namespace

QString program_font_family() {
    static const QString family = [] {
        const QString sheet = style_sheet_file();
        const auto [begin, end] = font_list_span(sheet);
        QStringList listed;
        if (begin >= 0)
            for (const QString& item : sheet.mid(begin, end - begin).split(QLatin1Char(',')))
                listed << item.trimmed().remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        // Only the list as the font database reads it: looking a missing name up costs what
        // this choice saves.
        const QStringList installed = QFontDatabase::families();
        for (const QString& name : listed)
            if (installed.contains(name, Qt::CaseInsensitive)) return name;
        return listed.isEmpty() ? QStringLiteral("sans-serif") : listed.last();
    }();
    return family;
}

QString FLAT_QSS() {
    static const QString text = [] {
        QString sheet = style_sheet_file();
        const auto [begin, end] = font_list_span(sheet);
        if (begin >= 0)
            sheet.replace(begin, end - begin,
                          QStringLiteral(" \"") + program_font_family() + QLatin1Char('"'));
        return sheet;
    }();
    return text;
}

void use_system_name(const QString& sys_name) {
    const QString name = sys_name.trimmed();
    QGuiApplication::setApplicationDisplayName(name.isEmpty() ? QStringLiteral("禾邻通") : name);
}

HltApplication::HltApplication(int& argc, char** argv) : QApplication(argc, argv) {
    use_system_name(QString());
    set_program_font(program_font_family());
}

HltApplication::HltApplication(int& argc, char** argv, std::future<void> fonts_ready)
    : QApplication(argc, argv) {
    use_system_name(QString());
    // Qt's font list is global and guarded, so it may be read here while the window thread
    // creates the first window.
    m_font_family = std::async(std::launch::async, [ready = std::move(fonts_ready)]() mutable {
        if (ready.valid()) ready.wait();
        return program_font_family();
    });
}

void HltApplication::use_program_font() {
    if (m_font_family.valid()) set_program_font(m_font_family.get());
}

void HltApplication::set_program_font(const QString& family) {
    // Set before the first window draws text: the splash then draws with the font every later
    // window uses, and only that font's files are opened at start-up.
    QFont base = font();
    base.setFamilies({family});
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
