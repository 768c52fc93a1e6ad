// The yardstick of the start-up benchmark: the smallest Qt program that shows one empty dialog
// and says so on stderr, the way the real program reports its login dialog.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(380, 340);
    QTimer::singleShot(0, &dialog, [] {
        std::fputs("登录对话框已显示\n", stderr);
        std::fflush(stderr);
    });
    return dialog.exec();
}
