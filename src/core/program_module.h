#pragma once
// The program's own modules: shared libraries beside the program (or in the build's program
// folder when run from tests) that carry heavy dependencies, loaded on first use so that a
// start does not pay for libraries it may never need.

#include <QFunctionPointer>
#include <QString>

// The named function of the module, loading the module the first time; null when the module
// or the function is missing. Callers keep the result (a module stays loaded).
QFunctionPointer program_module_function(const QString& module, const char* function);
