#pragma once
// The application-wide style sheet and the application object with the crash hook.

#include <QApplication>
#include <QString>
#include <future>

// The style sheet (resources/style.qss, compiled into the program), its font list replaced by
// program_font_family(). Needs the application object.
QString FLAT_QSS();

// The first family of the style sheet's font list that is installed here, else the list's
// generic last entry. The list names the Windows fonts first; asking for a family that is not
// installed would cost a font configuration substitution and a fallback search for every new
// size and weight of text. Needs the application object.
QString program_font_family();

// Names the application after the system: `sys_name` (the configured system name), or
// "禾邻通" when it is blank. Window managers show this name for a window without a title (the
// login dialog) and after the title of the others.
void use_system_name(const QString& sys_name);

// The application object, named "禾邻通" until use_system_name() says otherwise. An exception
// escaping an event handler is written to the crash log and the program goes on running. Its
// font is the style sheet's (program_font_family(), 13 px).
class HltApplication : public QApplication {
public:
    // Chooses the font at once.
    HltApplication(int& argc, char** argv);
    // Chooses the font on a worker thread once the font configuration read ahead by
    // start_font_warmup() is ready (reading the font list takes a while); use_program_font()
    // sets it, and must come before the first window draws text.
    HltApplication(int& argc, char** argv, std::future<void> fonts_ready);
    void use_program_font();
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void set_program_font(const QString& family);

    std::future<QString> m_font_family;
};

// Writes the crash log for the exception being handled (call inside a catch block).
void log_current_exception();
// Uncaught errors elsewhere (a thread, a destructor) are logged before the process ends.
void install_crash_hook();
