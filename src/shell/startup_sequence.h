#pragma once
// The program's start-up: single instance, application, crash log, splash, translations,
// style sheet, database, login and the main window.

// Runs the whole sequence and the event loop; the process exit code.
int run_application(int argc, char** argv);

class MainWin;
// Runs a login dialog and, when it is accepted, builds and shows a main window (which runs a
// new login when the user logs out). Null when the login was cancelled.
MainWin* login_and_show_main_window();
class LoginDialog;
// Builds and shows the main window for an accepted login dialog.
MainWin* open_main_window(const LoginDialog& dialog);
