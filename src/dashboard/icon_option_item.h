#pragma once
// A selectable tile of the home page settings: an emoji in a rounded box over a word-wrapped
// label. A left click toggles it. Tiles of an ordered list also carry small ↑/↓ buttons that
// ask to move the tile by one place.

#include <QFrame>

class QLabel;
class QToolButton;

class IconOptionItem : public QFrame {
    Q_OBJECT

public:
    IconOptionItem(const QString& icon, const QString& label,
                   const QString& bg_color = QStringLiteral("#EDE7F6"), QWidget* parent = nullptr);

    QString item_id;  // the card id or module name the tile stands for

    void set_selected(bool selected);
    bool is_selected() const { return m_selected; }
    void set_bg_color(const QString& color);
    // Shows the ↑/↓ buttons (ordered lists only).
    void enable_moving();
    QString label_text() const;

signals:
    void selection_changed(bool selected);
    void move_requested(int step);  // -1 up (earlier), +1 down (later)

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();
    void apply_icon_color();

    QLabel* m_icon;
    QLabel* m_label;
    QString m_bg_color;
    bool m_selected = false;
    bool m_hovered = false;
};
