// The program's entry: prepares the database and shows the main window.
#include "core/logs.h"
#include "core/schema.h"
#include "core/version.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    try {
        init_db();
    } catch (const std::exception& e) {
        debug_log(QStringLiteral("数据库初始化失败: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("禾邻通 V") + SYS_VERSION);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
