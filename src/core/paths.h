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
// The folder of the running executable.
QString get_app_dir();
// The program's resource folder: "resources" beside the executable.
QString get_resource_dir();
