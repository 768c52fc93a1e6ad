#include "dashboard/icon_option_item.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

IconOptionItem::IconOptionItem(const QString& icon, const QString& label, const QString& bg_color,
                               QWidget* parent)
    : QFrame(parent), m_bg_color(bg_color) {
    setObjectName(QStringLiteral("iconOptionItem"));
    setFixedSize(76, 92);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 4);
    layout->setSpacing(4);
    m_icon = new QLabel(icon, this);
    m_icon->setObjectName(QStringLiteral("optionIcon"));
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("optionLabel"));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 1);
    restyle();
}

bool IconOptionItem::event(QEvent* event) {
    // The icon box's colour is the one style sheet of its own a tile has; it is set once the
    // tile is about to be shown, after the grid has given the tile its colour.
    if (event->type() == QEvent::Polish) apply_icon_color();
    return QFrame::event(event);
}

void IconOptionItem::apply_icon_color() {
    m_icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px; font-size: 20px;").arg(m_bg_color));
}

QString IconOptionItem::label_text() const {
    return m_label->text();
}

void IconOptionItem::set_bg_color(const QString& color) {
    if (color == m_bg_color) return;
    m_bg_color = color;
    if (testAttribute(Qt::WA_WState_Polished)) apply_icon_color();
}

void IconOptionItem::enable_moving() {
    // Two small arrows in the top corners, clear of the icon box.
    for (const auto& [text, step, tip] :
         {std::tuple{"↑", -1, "前移一位"}, std::tuple{"↓", 1, "后移一位"}}) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(text));
        button->setToolTip(QString::fromUtf8(tip));
        button->setObjectName(step < 0 ? QStringLiteral("moveUp") : QStringLiteral("moveDown"));
        button->setFixedSize(16, 16);
        button->move(step < 0 ? 2 : width() - 18, 2);
        const int s = step;
        connect(button, &QToolButton::clicked, this, [this, s] { emit move_requested(s); });
    }
}

void IconOptionItem::set_selected(bool selected) {
    m_selected = selected;
    restyle();
}

void IconOptionItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    set_selected(!m_selected);
    emit selection_changed(m_selected);
}

void IconOptionItem::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    restyle();
    QFrame::enterEvent(event);
}

void IconOptionItem::leaveEvent(QEvent* event) {
    m_hovered = false;
    restyle();
    QFrame::leaveEvent(event);
}

void IconOptionItem::restyle() {
    // The frame's and the label's looks per state are rules of the program's style sheet, read
    // once for every tile; a change of state only polishes the two widgets again.
    setProperty("selected", m_selected);
    setProperty("hovered", m_hovered);
    if (testAttribute(Qt::WA_WState_Polished)) {
        for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_label)}) {
            style()->unpolish(widget);
            style()->polish(widget);
        }
    }
    if (m_selected) {
        auto* shadow = new QGraphicsDropShadowEffect(m_icon);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(37, 99, 235, 90));
        m_icon->setGraphicsEffect(shadow);
    } else {
        m_icon->setGraphicsEffect(nullptr);
    }
}
