#pragma once
// An animated on/off switch: a rounded track, green when on, with a white knob that slides
// across in 200 ms. A click flips it and emits toggled; setChecked animates without emitting.

#include <QWidget>

class QPropertyAnimation;

class ToggleSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int knob_x READ knob_x WRITE set_knob_x)

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    // The knob's left edge: KNOB_OFF_X when off, KNOB_ON_X when on, in between while moving.
    int knob_x() const { return m_knob_x; }
    void set_knob_x(int x);

    static constexpr int KNOB_OFF_X = 3;
    static constexpr int KNOB_ON_X = 25;

signals:
    void toggled(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void animate_to(bool on);

    bool m_checked = false;
    int m_knob_x = KNOB_OFF_X;
    QPropertyAnimation* m_animation;
};
