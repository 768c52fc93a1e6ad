#pragma once
// The round button of the assistant that floats over the lower right corner of the main
// window: it pulses, opens the chat on a click and can be dragged anywhere inside the window.

#include <QPoint>
#include <QWidget>

class QTimer;

class FloatingAvatar : public QWidget {
    Q_OBJECT

public:
    static constexpr int SIZE = 72;
    // Placed at (parent width − 90, parent height − 110), again on every resize of the parent.
    explicit FloatingAvatar(QWidget* parent);

    qreal opacity() const { return m_opacity; }
    // Where the avatar goes in a parent of that size.
    static QPoint corner_position(const QSize& parent_size);
    // The top-left corner for `wanted`, moved so that the avatar lies wholly inside the parent.
    QPoint clamped(const QPoint& wanted) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pulse();
    void place_in_corner();

    QTimer* m_pulse = nullptr;
    qreal m_opacity = 1.0;
    qreal m_step = -0.03;
    bool m_pressed = false;
    QPoint m_press_global;
    QPoint m_grab_offset;  // the pointer's position inside the avatar when pressed
};
