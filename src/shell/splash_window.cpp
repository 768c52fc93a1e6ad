#include "shell/splash_window.h"

#include "core/logo.h"
#include "core/paths.h"
#include "core/version.h"

#include <QApplication>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

// The splash paints its card itself instead of composing labels, a frame and a progress bar
// under a style sheet: it is the first window of the program, and building, polishing and
// laying out those widgets was a good part of the time before anything appeared.

namespace {
// The card inside the transparent window, and the rows inside the card, top to bottom.
const QRect CARD(10, 10, 400, 240);
constexpr int CONTENT_LEFT = 41;
constexpr int CONTENT_WIDTH = 338;
const QRect LOGO_ROW(CONTENT_LEFT, 31, CONTENT_WIDTH, 80);
const QRect TITLE_ROW(CONTENT_LEFT, 117, CONTENT_WIDTH, 32);
const QRect VERSION_ROW(CONTENT_LEFT, 155, CONTENT_WIDTH, 18);
const QRect STATUS_ROW(CONTENT_LEFT, 197, CONTENT_WIDTH, 18);
const QRect BAR_ROW(CONTENT_LEFT, 221, CONTENT_WIDTH, 6);

QFont sized(QFont font, int pixels, bool bold = false) {
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
}  // namespace

QImage SplashWindow::read_logo() {
    QImage image;
    for (const QString& dir : {get_resource_dir(), get_app_dir()}) {
        const QString path = dir + QStringLiteral("/default_logo.png");
        if (QFileInfo(path).isFile() && !(image = read_logo_image(path)).isNull()) break;
    }
    // The copy compiled into the program stands in for a missing resource folder.
    if (image.isNull()) image = read_logo_image(QStringLiteral(":/default_logo.png"));
    return fit_logo(image, LOGO_ROW.height());
}

SplashWindow::SplashWindow(QWidget* parent) : SplashWindow(read_logo(), parent) {}

SplashWindow::SplashWindow(const QImage& logo, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashWindow"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(420, 260);
    m_status = QStringLiteral("正在启动...");

    if (!logo.isNull()) m_logo = QPixmap::fromImage(logo);

    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void SplashWindow::set_progress(const QString& text, int percent) {
    m_status = text;
    m_percent = qBound(0, percent, 100);
    update(STATUS_ROW.united(BAR_ROW));
    QApplication::processEvents();
}

bool SplashWindow::event(QEvent* event) {
    // The card reads the same in every language: the whole repaint Qt asks for when start-up
    // installs the translations would only draw it again.
    if (event->type() == QEvent::LanguageChange) {
        changeEvent(event);
        return true;
    }
    return QWidget::event(event);
}

void SplashWindow::paintEvent(QPaintEvent* event) {
    // A progress step repaints only the status and bar rows; laying out the other texts again
    // for nothing would cost more than the step's own drawing.
    const QRect dirty = event->rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // White card, 1 px border, radius 16; the corners outside it stay transparent.
    painter.setPen(QPen(QColor(0xe2, 0xe8, 0xf0), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(CARD).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

    if (dirty.intersects(LOGO_ROW)) {
        if (!m_logo.isNull()) {
            const QSize size = m_logo.deviceIndependentSize().toSize();
            painter.drawPixmap(LOGO_ROW.x() + (LOGO_ROW.width() - size.width()) / 2,
                               LOGO_ROW.y() + (LOGO_ROW.height() - size.height()) / 2, m_logo);
        } else {
            painter.setFont(sized(font(), 48));
            painter.setPen(QColor(0x1e, 0x29, 0x3b));
            painter.drawText(LOGO_ROW, Qt::AlignCenter, QStringLiteral("🏘"));
        }
    }

    if (dirty.intersects(TITLE_ROW)) {
        painter.setFont(sized(font(), 22, true));
        painter.setPen(QColor(0x1e, 0x3a, 0x5f));
        painter.drawText(TITLE_ROW, Qt::AlignCenter, QStringLiteral("禾邻通"));
    }

    painter.setFont(sized(font(), 12));
    if (dirty.intersects(VERSION_ROW)) {
        painter.setPen(QColor(0x94, 0xa3, 0xb8));
        painter.drawText(VERSION_ROW, Qt::AlignCenter, QStringLiteral("V") + SYS_VERSION);
    }
    painter.setPen(QColor(0x64, 0x74, 0x8b));
    painter.drawText(STATUS_ROW, Qt::AlignCenter, m_status);

    // Thin bar: grey track, dark chunk, both rounded.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe2, 0xe8, 0xf0));
    painter.drawRoundedRect(BAR_ROW, 3, 3);
    const int chunk = BAR_ROW.width() * m_percent / 100;
    if (chunk > 0) {
        painter.setBrush(QColor(0x1e, 0x3a, 0x5f));
        painter.drawRoundedRect(QRect(BAR_ROW.x(), BAR_ROW.y(), chunk, BAR_ROW.height()), 3, 3);
    }
}
