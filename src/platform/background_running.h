#pragma once
// The two ways the program keeps running without its window: start with the operating system
// (the autostart entry) and silent mode (closing the window hides it to the tray; sys_config
// "silent_mode" = "1"). The sync page's check boxes call these; each change that took effect is
// logged ("系统设置", "开启"/"关闭" + "开机自启"/"后台静默运行").

#include "core/op_result.h"

bool start_with_system_enabled();
// On failure the message reads "设置开机自启失败：" + the reason, and nothing is logged.
OpResult set_start_with_system(bool on, const QString& op_user);

// Read when the main window is built; a change takes effect at the next close.
bool silent_mode_enabled();
OpResult set_silent_mode(bool on, const QString& op_user);
