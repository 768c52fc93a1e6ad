/*
 * Draws a fixed 50 by 28 rounded track and a 22-pixel white knob whose left edge is the knob_x
 * property. The track colour follows the checked state at once, while a property animation slides
 * knob_x between the two ends.
 */
#include "ui/toggle_switch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QWidget(parent), m_animation(new QPropertyAnimation(this, "knob_x", this)) {
    setFixedSize(50, 28);
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
}

void ToggleSwitch::setChecked(bool on) {
    if (on == m_checked) return;
    m_checked = on;
    animate_to(on);
}

void ToggleSwitch::set_knob_x(int x) {
    m_knob_x = x;
    update();
}

// Starting from the current knob_x rather than from an end lets a click during a slide reverse it
// from wherever the knob is.
void ToggleSwitch::animate_to(bool on) {
    m_animation->stop();
    m_animation->setStartValue(m_knob_x);
    m_animation->setEndValue(on ? KNOB_ON_X : KNOB_OFF_X);
    m_animation->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(m_checked ? QStringLiteral("#67c23a") : QStringLiteral("#bdbdbd")));
    painter.drawRoundedRect(rect(), 14, 14);
    painter.setBrush(Qt::white);
    // With the fixed height, (28 - 22) / 2 = 3, so the knob keeps the same 3-pixel margin at the
    // top as KNOB_OFF_X gives on the left.
    painter.drawEllipse(QRect(m_knob_x, (height() - 22) / 2, 22, 22));
}

void ToggleSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_checked = !m_checked;
    animate_to(m_checked);
    emit toggled(m_checked);
}
