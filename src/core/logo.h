#pragma once

#include <QImage>
#include <QString>
#include <optional>

// The application logo file: sys_config app_icon_path (a relative value resolved by
// resolve_app_file) when that file exists, else the first "default_logo.png" of the program folder
// and the resource folder; an empty text when there is none.
QString get_global_logo_path();
// The same choice for an app_icon_path value already read.
QString logo_path_for(const std::optional<QString>& configured);
// The main window's logo (sidebar, window icon, record dialogs): the same choice with
// "zhihe_logo.png" tried before "default_logo.png" in each folder.
QString main_window_logo_path();

// Reads a logo file (also ":/..." resources). A ".png" name is decoded by the built-in PNG
// reader without asking every image plug-in whether it knows the file, which would load them
// all (and the JPEG library) during start-up; other names, or a ".png" that is something else,
// go through the usual detection. A null image when unreadable.
QImage read_logo_image(const QString& path);
// read_logo_image, or the copy compiled into the program when that gives nothing.
QImage read_logo_image_or_builtin(const QString& path);

// The image scaled smoothly to fit size x size; a null image stays null.
QImage fit_logo(const QImage& image, int size);

// Window icons go to the window system at this size: window managers show them at 16 to 48
// pixels, and the full logo would be a quarter of a megabyte sent with every window shown.
constexpr int WINDOW_ICON_SIZE = 64;
