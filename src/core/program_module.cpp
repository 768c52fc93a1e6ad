/*
 * Finds a function in a shared library, trying the program folder first and then HLT_MODULE_DIR. A
 * library that loads but lacks the function falls through to the next folder.
 */
#include "core/program_module.h"

#include "core/paths.h"

#include <QLibrary>

QFunctionPointer program_module_function(const QString& module, const char* function) {
    for (const QString& dir : {get_app_dir(), QStringLiteral(HLT_MODULE_DIR)}) {
        QLibrary library(dir + QLatin1Char('/') + module);
        if (!library.load()) continue;
        if (const QFunctionPointer found = library.resolve(function)) return found;
    }
    return nullptr;
}
