#pragma once
// The system name and the logo of "平台设置" / "logo设置" (sys_config sys_name and
// app_icon_path).

#include "core/ui_message.h"

#include <QString>

inline const QString DEFAULT_SYS_NAME = QStringLiteral("禾邻通");

// Stores the trimmed name and logs it; a blank name is refused.
UiResult save_system_name(const QString& name, const QString& op_user);
// Stores the default name; no log row.
UiResult reset_system_name();

// Largest logo file taken in, and the largest side of its picture: a logo is shown at 40 to 64
// pixels, and a bigger file would only stall the window while it is decoded.
constexpr qint64 LOGO_MAX_BYTES = 20 * 1024 * 1024;
constexpr int LOGO_MAX_SIDE = 8192;

// Copies an image file into "icons" as "app_icon" + its extension in lower case (replacing an
// earlier copy of that name) and stores its path in app_icon_path: relative to the program
// folder ("icons/app_icon.png") when the copy lies there, absolute when the program folder is
// not writable and the copy went to the data folder. A file that is not an image, too large
// or unreadable is refused and nothing is copied.
UiResult set_logo_file(const QString& source, const QString& op_user);
// Forgets app_icon_path; no log row.
UiResult reset_logo();
