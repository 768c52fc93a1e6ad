#pragma once
// Where the program's files lie: the per-user data folder with the database, and the
// program folder with the read-only resources.

#include <QString>

// The per-user application-data folder: APPDATA, else the home folder.
QString app_data_dir();
// The data folder "禾邻通" under the application-data folder (or the folder chosen with
// set_data_dir_override); created with its parents on first use.
QString DB_DIR();
// DB_DIR joined with "village.db".
QString DB_NAME();
// Uses DIR as the data folder from now on (command-line --data-dir, tests). An empty DIR
// returns to the default.
void set_data_dir_override(const QString& dir);
bool has_data_dir_override();
// The folder of the running executable (or the folder chosen with set_app_dir_override).
QString get_app_dir();
// Uses DIR as the program folder from now on (tests: a private program folder). An empty DIR
// returns to the executable's folder.
void set_app_dir_override(const QString& dir);
// The folder where the program writes the files that belong in its program folder (debug.log,
// custom_form_files, icons, certificate templates and output, sync temporaries): the program
// folder when the program may create files in it (a portable copy, the build tree), else the
// data folder (an installed, read-only copy). Decided once per program folder.
QString get_writable_app_dir();
// A reference relative to the program folder as stored by earlier versions
// ("custom_form_files/…", "icons/app_icon.png"): the file below get_writable_app_dir() when it
// is there, else below the program folder. Absolute paths are returned cleaned.
QString resolve_app_file(const QString& relative);
// The folder of custom-form attachments, "custom_form_files" below get_writable_app_dir(), where
// the fill dialog, the import and the sync server's uploads put files and whence /files/ serves
// them; created when missing. Stored references name it as "custom_form_files/<file>".
QString get_custom_form_files_dir();
// The folder name that stored references of custom-form attachments begin with.
QString custom_form_files_name();
// The program's resource folder: "resources" beside the executable.
QString get_resource_dir();
