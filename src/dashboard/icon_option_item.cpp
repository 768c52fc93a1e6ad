#include "dashboard/icon_option_item.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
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

QString IconOptionItem::label_text() const {
    return m_label->text();
}

void IconOptionItem::set_bg_color(const QString& color) {
    m_bg_color = color;
    restyle();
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
        button->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; color: #64748b; font-size: 10px; background: transparent; "
            "}"
            "QToolButton:hover { color: #2563eb; background: #e0e7ff; border-radius: 3px; }"));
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
    const QString background = m_selected  ? QStringLiteral("#E8F0FE")
                               : m_hovered ? QStringLiteral("#F1F5F9")
                                           : QStringLiteral("transparent");
    setStyleSheet(QStringLiteral("QFrame#iconOptionItem { background: %1; border-radius: 8px; "
                                 "border: 1px solid %2; }")
                      .arg(background,
                           m_selected ? QStringLiteral("#93B4F5") : QStringLiteral("transparent")));
    m_icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px; font-size: 20px;").arg(m_bg_color));
    m_label->setStyleSheet(
        m_selected ? QStringLiteral("color: #1E3A8A; font-weight: bold; font-size: 12px;")
                   : QStringLiteral("color: #475569; font-size: 12px;"));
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
