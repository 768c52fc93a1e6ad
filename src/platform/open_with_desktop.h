#pragma once
// Opens a file, a folder or a URL with the desktop's default application.

#include <QString>

// A local path (file or folder) or a URL with a scheme (http, https, file, mailto). False when
// the path does not exist or the desktop refused.
bool open_with_desktop(const QString& path_or_url);
