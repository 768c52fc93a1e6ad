#pragma once
// Start-up support without widgets: the timing log, the crash log and the background
// start-up information written to the debug log.

#include <QString>

// Marks the moment the program started (the first step of the start-up sequence).
void mark_startup_begin();
// Seconds since mark_startup_begin.
double startup_seconds();
// In a namespace: names with a leading underscore are reserved at global scope.
namespace helintong {
// Appends "[HH:mm:ss] 1.23s - message" to "startup_log.txt" in the data folder and prints
// "[启动 1.23s] message". Errors writing the file are ignored.
void _startup_log(const QString& message);
}  // namespace helintong

// Appends one block for an uncaught error to "crash_log.txt" in the data folder and prints
// "[崩溃日志] 已写入 <path>: <type>: <text>". The stack trace is that of the caller. Errors
// while writing are ignored.
void write_crash_log(const QString& type_name, const QString& text);
// The current call stack, one frame a line, demangled where possible.
QString current_stack_trace();
// The readable name of the dynamic type of the exception being handled (inside a catch block).
QString current_exception_type_name();

// The background start-up information: version, database path, program folder and the row
// count of every non-empty table, written to the debug log. Runs on its own connection.
void log_startup_info();
// Starts log_startup_info on a detached thread.
void start_startup_info_thread();
