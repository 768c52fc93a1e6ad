#pragma once
// Qt's own texts in Chinese: buttons of standard dialogs, the file dialog's labels.

#include <QStringList>
#include <QTranslator>
#include <memory>
#include <vector>

class QApplication;
class QThread;

using Translators = std::vector<std::unique_ptr<QTranslator>>;

// Where the catalogues are looked for, in order: the resource folder, the program folder, Qt's
// own folder (qt6-translations-l10n installs them there).
QStringList qt_translation_dirs();

// For each of Qt's Chinese catalogues, the first copy in `dirs` that loads, then the texts those
// catalogues lack. Needs no application object and may run on a worker thread: the translators
// are handed to `owner`, the thread that installs them.
Translators load_qt_translations(const QStringList& dirs, QThread* owner);

// Installs the translators into the application, which then owns them.
void install_qt_translations(QApplication& app, Translators translators);
