#pragma once

#include <QString>
#include <optional>

// The application logo file: sys_config app_icon_path (relative to the program folder when
// not absolute) when that file exists, else the first "default_logo.png" of the program folder
// and the resource folder; an empty text when there is none.
QString get_global_logo_path();
// The same choice for an app_icon_path value already read.
QString logo_path_for(const std::optional<QString>& configured);
