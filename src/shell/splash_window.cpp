#include "shell/splash_window.h"

#include "core/logo.h"
#include "core/paths.h"
#include "core/version.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashWindow"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(420, 260);
    // One sheet for the whole window: parsed once, which keeps the first paint quick.
    setStyleSheet(QStringLiteral(
        "QWidget#splashWindow { background: transparent; }"
        "QFrame#splashCard { background: white; border-radius: 16px; border: 1px solid #e2e8f0; }"
        "QLabel { background: transparent; }"
        "QLabel#splashLogo { font-size: 48px; }"
        "QLabel#splashTitle { font-size: 22px; font-weight: bold; color: #1e3a5f; }"
        "QLabel#splashVersion { font-size: 12px; color: #94a3b8; }"
        "QLabel#splashStatus { font-size: 12px; color: #64748b; }"
        "QProgressBar#splashProgress { background: #e2e8f0; border: none; border-radius: 3px; }"
        "QProgressBar#splashProgress::chunk { background: #1e3a5f; border-radius: 3px; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("splashCard"));
    outer->addWidget(card);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(30, 20, 30, 22);
    layout->setSpacing(6);

    auto* logo = new QLabel(card);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setAlignment(Qt::AlignCenter);
    QImage image;
    for (const QString& dir : {get_resource_dir(), get_app_dir()}) {
        const QString path = dir + QStringLiteral("/default_logo.png");
        if (QFileInfo(path).isFile() && !(image = read_logo_image(path)).isNull()) break;
    }
    // The copy compiled into the program stands in for a missing resource folder.
    if (image.isNull()) image = read_logo_image(QStringLiteral(":/default_logo.png"));
    if (!image.isNull()) {
        logo->setPixmap(QPixmap::fromImage(
            image.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        logo->setText(QStringLiteral("🏘"));
    }
    layout->addWidget(logo);

    auto* title = new QLabel(QStringLiteral("禾邻通"), card);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("splashTitle"));
    layout->addWidget(title);

    auto* version = new QLabel(QStringLiteral("V") + SYS_VERSION, card);
    version->setAlignment(Qt::AlignCenter);
    version->setObjectName(QStringLiteral("splashVersion"));
    layout->addWidget(version);
    layout->addStretch();

    m_status = new QLabel(QStringLiteral("正在启动..."), card);
    m_status->setObjectName(QStringLiteral("splashStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status);

    m_bar = new QProgressBar(card);
    m_bar->setObjectName(QStringLiteral("splashProgress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    layout->addWidget(m_bar);

    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void SplashWindow::set_progress(const QString& text, int percent) {
    m_status->setText(text);
    m_bar->setValue(percent);
    QApplication::processEvents();
}
