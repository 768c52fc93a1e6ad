#pragma once
// The program's own plugins: Qt plugins beside the executable that carry heavy libraries
// (Poppler, qtkeychain), loaded on first use so that a start does not pay for libraries it
// may never need. Each plugin implements one interface whose id carries a version
// ("org.helintong.PdfText/1"): a plugin left over from another build of a different version is
// not loaded at all.

#include <QObject>
#include <QString>

// The folder the plugins are looked up in: the program folder, or the folder named by the
// environment variable HLT_TEST_PLUGIN_DIR (tests, whose executables lie elsewhere).
QString program_plugin_dir();

// The root object of plugin `name` (file libNAME.so) when its metadata names interface `iid`;
// null when the file is missing, does not load or implements another interface (the reason is
// printed). The plugin stays loaded; callers may keep the result.
QObject* program_plugin_object(const QString& name, const char* iid);

template <class Interface>
Interface* program_plugin(const QString& name) {
    return qobject_cast<Interface*>(
        program_plugin_object(name, qobject_interface_iid<Interface*>()));
}
