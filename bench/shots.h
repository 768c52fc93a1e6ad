#pragma once
// What the picture programs share: a throw-away data folder, the application in the program's
// style, the output folder named on the command line, and saving a widget as it is shown.
#include "shell/qt_translations.h"
#include "ui/app_style.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

enum class ShotTexts { Untranslated, QtTranslated };

// The first thing in main: the data folder is set before the application is made. With
// QtTranslated, Qt's own dialog texts are in Chinese as in the program.
class ShotsSession {
public:
    ShotsSession(int& argc, char** argv, ShotTexts texts = ShotTexts::Untranslated)
        : m_data_set(use_data_folder(m_data)),
          app(argc, argv),
          out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots")) {
        QDir().mkpath(out);
        app.setStyleSheet(FLAT_QSS());
        if (texts == ShotTexts::QtTranslated)
            install_qt_translations(app, load_qt_translations(qt_translation_dirs(), app.thread()));
    }
    // The throw-away data folder.
    QString data_dir() const { return m_data.path(); }

private:
    static bool use_data_folder(const QTemporaryDir& folder) {
        qputenv("APPDATA", folder.path().toUtf8());
        return true;
    }
    QTemporaryDir m_data;
    bool m_data_set;

public:
    HltApplication app;
    const QString out;
};

enum class AfterShot { KeepShown, Hide };

// Shows WIDGET, lets it paint and saves it as DIR/NAME.png.
inline void save_shot(QWidget* widget, const QString& dir, const QString& name,
                      AfterShot after = AfterShot::KeepShown) {
    widget->show();
    QTest::qWait(300);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (after == AfterShot::Hide) widget->hide();
}
