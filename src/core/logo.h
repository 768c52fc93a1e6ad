#pragma once

#include <QString>

// The application logo file: sys_config app_icon_path (relative to the program folder when
// not absolute) when that file exists, else the first "default_logo.png" of the program folder
// and the resource folder; an empty text when there is none.
QString get_global_logo_path();
