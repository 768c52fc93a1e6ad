#pragma once
// Start with the operating system for the current user: an XDG autostart entry on Linux
// ("~/.config/autostart/helintong.desktop").

#include "core/op_result.h"

#include <QString>

// Writes (on) or deletes (off) the entry that starts `program` at login. Turning off an entry
// that does not exist is fine.
OpResult set_autostart(bool on, const QString& program);
// True when the entry exists.
bool is_autostart_enabled();
// Where the entry lives (tests).
QString autostart_entry_path();
