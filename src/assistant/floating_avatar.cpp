/*
 * Runs the floating avatar button. A 50 ms timer drives pulse, which bounces m_opacity between 0.3
 * and 1.0, and paintEvent uses it for the ring's alpha. An event filter on the parent moves the
 * avatar back to the corner on each parent resize. Press, move and release implement a drag
 * clamped to the parent, and a release near the press point emits clicked.
 */
#include "assistant/floating_avatar.h"

#include "assistant/avatar_image.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
constexpr qreal MIN_OPACITY = 0.3;
constexpr qreal MAX_OPACITY = 1.0;
constexpr int CLICK_DISTANCE = 5;  // a release closer than this (Manhattan) is a click
}  // namespace

// Without a parent no filter is installed and the avatar is not placed.
FloatingAvatar::FloatingAvatar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("floatingAvatar"));
    setFixedSize(SIZE, SIZE);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("知禾智库 - 点击对话"));
    // The timer belongs to the widget. With a step of 0.03 every 50 ms, one sweep from 1.0 down to
    // 0.3 takes 24 ticks, about 1.2 s.
    m_pulse = new QTimer(this);
    m_pulse->setInterval(50);
    connect(m_pulse, &QTimer::timeout, this, &FloatingAvatar::pulse);
    m_pulse->start();
    if (parent) {
        parent->installEventFilter(this);
        place_in_corner();
    }
}

QPoint FloatingAvatar::corner_position(const QSize& parent_size) {
    // Example: a 1000×800 parent gives (910, 690), which leaves the 72 px avatar 18 px from the
    // right edge and 38 px from the bottom.
    return {parent_size.width() - 90, parent_size.height() - 110};
}

QPoint FloatingAvatar::clamped(const QPoint& wanted) const {
    const QWidget* area = parentWidget();
    if (!area) return wanted;
    // qMax keeps the upper bound at 0 or more when the parent is smaller than the avatar, so
    // qBound still gets low ≤ high and the position pins to 0.
    const int max_x = qMax(0, area->width() - width());
    const int max_y = qMax(0, area->height() - height());
    return {qBound(0, wanted.x(), max_x), qBound(0, wanted.y(), max_y)};
}

// Dereferences the parent; it is called only from the constructor when a parent exists and on the
// parent's resize. raise keeps the avatar above its siblings.
void FloatingAvatar::place_in_corner() {
    move(corner_position(parentWidget()->size()));
    raise();
}

bool FloatingAvatar::eventFilter(QObject* watched, QEvent* event) {
    // A resize snaps the avatar back to the corner, discarding any dragged position. The base
    // result is returned, so the parent still handles the event.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place_in_corner();
    return QWidget::eventFilter(watched, event);
}

// An overshoot is clamped to the bound and the direction reversed: from 0.32 with step −0.03, the
// value 0.29 becomes 0.3 and the step becomes +0.03.
void FloatingAvatar::pulse() {
    m_opacity += m_step;
    if (m_opacity <= MIN_OPACITY) {
        m_opacity = MIN_OPACITY;
        m_step = -m_step;
    } else if (m_opacity >= MAX_OPACITY) {
        m_opacity = MAX_OPACITY;
        m_step = -m_step;
    }
    update();
}

void FloatingAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The 2 px inset keeps the 2.5 px pen from being clipped at the widget edge.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor ring_colour(77, 107, 254);
    ring_colour.setAlphaF(m_opacity);
    painter.setPen(QPen(ring_colour, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    QColor glow(124, 58, 237);
    // The glow's alpha scales from 0 to 100 with opacity; at the minimum of 0.3 it is 30.
    glow.setAlpha(int(100 * m_opacity));
    painter.setPen(QPen(glow, 4));
    painter.drawEllipse(ring.adjusted(-1, -1, 1, 1));

    // A 7 px inset on each side leaves a 58 px face inside the 72 px widget.
    const QRectF face = QRectF(rect()).adjusted(7, 7, -7, -7);
    const QPixmap source = avatar_source();
    // When a source image exists, its circular version is drawn and the text fallback is skipped;
    // otherwise a filled disc shows persona_initial.
    if (!source.isNull()) {
        painter.drawPixmap(face.toRect(), circular_avatar(int(face.width())));
        return;
    }
    QPainterPath disc;
    disc.addEllipse(face);
    painter.fillPath(disc, QColor(0x1E, 0x5A, 0xA8));
    QFont font(QStringLiteral("Microsoft YaHei"), 20);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(face, Qt::AlignCenter, persona_initial());
}

void FloatingAvatar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = true;
    // The global press point is kept for the click test, and the offset inside the widget makes
    // the avatar keep the same spot under the pointer while dragging.
    m_press_global = event->globalPosition().toPoint();
    m_grab_offset = event->position().toPoint();
    event->accept();
}

void FloatingAvatar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const QWidget* area = parentWidget();
    if (!area) return;
    // The pointer is mapped into the parent's coordinates, the grab offset is subtracted to get
    // the top-left corner, and the result is clamped.
    const QPoint in_parent = area->mapFromGlobal(event->globalPosition().toPoint());
    move(clamped(in_parent - m_grab_offset));
    event->accept();
}

void FloatingAvatar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // Only the press and release points are compared, so a drag that ends near its start still
    // counts as a click. A move of (3,1) has length 4 and clicks; a move of (3,2) has length 5 and
    // does not.
    const QPoint moved = event->globalPosition().toPoint() - m_press_global;
    event->accept();
    if (moved.manhattanLength() < CLICK_DISTANCE) emit clicked();
}
