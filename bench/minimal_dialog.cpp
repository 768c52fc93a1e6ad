// The yardstick of the start-up benchmark: the smallest Qt program that shows one empty dialog
// and says so on stderr, the way the real program reports its login dialog. With --text the
// dialog holds one Chinese label and one input, so that font loading is paid as well.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(380, 340);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("禾邻通 用户名 密码"), &dialog));
        layout->addWidget(new QLineEdit(&dialog));
    }
    QTimer::singleShot(0, &dialog, [] {
        std::fputs("登录对话框已显示\n", stderr);
        std::fflush(stderr);
    });
    return dialog.exec();
}
