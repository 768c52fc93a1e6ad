#pragma once
// The check every reader of a user's file makes first: only a regular file (or a link to one)
// is read. A named pipe would make the read wait forever, a device would never end.

#include <QString>

// Empty for a regular file; otherwise the message to show: "文件不存在：path" or
// "不是普通文件：path" (directory, pipe, device, socket).
QString input_file_problem(const QString& path);
