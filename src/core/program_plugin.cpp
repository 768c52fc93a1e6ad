#include "core/program_plugin.h"

#include "core/console.h"
#include "core/paths.h"

#include <QJsonObject>
#include <QPluginLoader>

QString program_plugin_dir() {
    const QString test_dir = qEnvironmentVariable("HLT_TEST_PLUGIN_DIR");
    return test_dir.isEmpty() ? get_app_dir() : test_dir;
}

QObject* program_plugin_object(const QString& name, const char* iid) {
    // The loader adds the platform's prefix and suffix (libNAME.so).
    QPluginLoader loader(program_plugin_dir() + QLatin1Char('/') + name);
    // The metadata is read from the file without loading it, so a plugin of another interface
    // version never runs any code in this process.
    const QString found = loader.metaData().value(QStringLiteral("IID")).toString();
    if (found != QLatin1String(iid)) {
        console_print(QStringLiteral("[组件] %1 不可用（%2）")
                          .arg(name, found.isEmpty() ? loader.errorString()
                                                     : QStringLiteral("接口版本 ") + found));
        return nullptr;
    }
    QObject* instance = loader.instance();
    if (!instance)
        console_print(QStringLiteral("[组件] %1 无法加载: %2").arg(name, loader.errorString()));
    return instance;
}
