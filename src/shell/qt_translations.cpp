#include "shell/qt_translations.h"

#include "core/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

namespace {
// Texts of Qt 6's file dialog that Debian's Chinese catalogue predates: Qt moved them to a
// context the catalogue does not have, so the type column showed "Folder" in English.
class FileDialogTerms : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source_text, const char*,
                      int) const override {
        static const QHash<QString, QString> terms = {
            {QStringLiteral("Folder"), QStringLiteral("文件夹")},
            {QStringLiteral("File Folder"), QStringLiteral("文件夹")},
            {QStringLiteral("Drive"), QStringLiteral("驱动器")},
            {QStringLiteral("Shortcut"), QStringLiteral("快捷方式")},
            {QStringLiteral("Alias"), QStringLiteral("替身")},
            {QStringLiteral("Unknown"), QStringLiteral("未知")},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        return terms.value(QString::fromLatin1(source_text));
    }
};
}  // namespace

QStringList qt_translation_dirs() {
    return {get_resource_dir(), get_app_dir(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

Translators load_qt_translations(const QStringList& dirs, QThread* owner) {
    Translators loaded;
    // Debian's "qt_zh_CN" only points at the module catalogues (a deployed copy may hold them
    // all); qtbase holds the widgets' texts.
    for (const char* file : {"qt_zh_CN.qm", "qtbase_zh_CN.qm"}) {
        for (const QString& dir : dirs) {
            const QString path = dir + QLatin1Char('/') + QLatin1String(file);
            if (!QFileInfo(path).isFile()) continue;
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(path)) {
                translator->moveToThread(owner);
                loaded.push_back(std::move(translator));
                break;
            }
        }
    }
    auto terms = std::make_unique<FileDialogTerms>();
    terms->moveToThread(owner);
    loaded.push_back(std::move(terms));
    return loaded;
}

void install_qt_translations(QApplication& app, Translators translators) {
    for (std::unique_ptr<QTranslator>& translator : translators) {
        translator->setParent(&app);
        app.installTranslator(translator.release());
    }
}
