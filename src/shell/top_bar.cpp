/*
 * Builds the 60-px dark bar across the top of the main window in one row, left to right: the
 * sidebar toggle, a title over a subtitle, export and sync icon buttons, the server switch, an
 * optional bell with a red dot, the user label and the logout button. Each control's click or
 * toggle is connected to the TopBar member of matching purpose, so the owner reacts through those.
 * The setters change texts after construction. The bell and its dot are built only when with_bell
 * is true, and set_pending_count checks for the bell before touching either.
 */
#include "shell/top_bar.h"

#include "ui/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum class Glyph { Export, Sync, Bell };

// The top bar's icons, drawn in white on the dark bar.
QIcon white_icon(Glyph glyph) {
    // At scale 2 the glyph coordinates live on a 22-unit grid, which matches the 22 x 22 icon size
    // set in icon_button.
    QPixmap pixmap(44, 44);  // drawn at twice the shown size for sharp edges
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    // Pen width 2 is in grid units, so the stroke is 4 pixels on the 44-pixel image.
    QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    switch (glyph) {
        case Glyph::Export: {
            painter.drawLine(QPointF(11, 3), QPointF(11, 14));
            painter.drawPolyline(
                QPolygonF({QPointF(6.5, 9.5), QPointF(11, 14), QPointF(15.5, 9.5)}));
            painter.drawPolyline(
                QPolygonF({QPointF(3, 13), QPointF(3, 19), QPointF(19, 19), QPointF(19, 13)}));
            break;
        }
        case Glyph::Sync: {
            const QRectF circle(4, 4, 14, 14);
            // Two 150-degree arcs on opposite sides leave 30-degree gaps at 0 to 30 and 180 to
            // 210, where the filled arrowheads go.
            painter.drawArc(circle, 30 * 16, 150 * 16);
            painter.drawArc(circle, 210 * 16, 150 * 16);
            // The arcs need the pen, so brush and NoPen are set only after them for the solid
            // arrowheads.
            painter.setBrush(Qt::white);
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(
                QPolygonF({QPointF(15.5, 3.5), QPointF(19.5, 8.5), QPointF(14, 9)}));
            painter.drawPolygon(
                QPolygonF({QPointF(6.5, 18.5), QPointF(2.5, 13.5), QPointF(8, 13)}));
            break;
        }
        case Glyph::Bell: {
            // Two curves from (5, 16) up to the crown at (11, 5) and back down to (17, 16) form
            // the bell body; it is filled, unlike the export glyph.
            QPainterPath body;
            body.moveTo(5, 16);
            body.cubicTo(6.5, 14, 5.5, 5, 11, 5);
            body.cubicTo(16.5, 5, 15.5, 14, 17, 16);
            body.closeSubpath();
            painter.setBrush(Qt::white);
            painter.setPen(Qt::NoPen);
            painter.drawPath(body);
            painter.drawEllipse(QPointF(11, 4), 1.6, 1.6);
            painter.drawEllipse(QPointF(11, 18.5), 2.2, 2.2);
            break;
        }
    }
    return QIcon(pixmap);
}

QPushButton* icon_button(Glyph glyph, const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(white_icon(glyph));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    // The rule is keyed to the button's object name through %1, so it styles only this button.
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton#%1 { background: transparent; border: none; min-height: 0; padding: 0; }"
            "QPushButton#%1:hover { background: #606266; border-radius: 6px; }")
            .arg(name));
    return button;
}
}  // namespace

TopBar::TopBar(const QString& user, bool with_bell, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(60);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(12);
    auto* toggle = new QPushButton(QStringLiteral("☰"), this);
    toggle->setObjectName(QStringLiteral("sidebarToggle"));
    toggle->setToolTip(QStringLiteral("收起/展开菜单"));
    toggle->setFixedSize(36, 36);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(QStringLiteral(
        "QPushButton#sidebarToggle { background: transparent; color: #e2e8f0; font-size: 18px; "
        "border: none; min-height: 0; padding: 0; }"
        "QPushButton#sidebarToggle:hover { background: #334155; border-radius: 6px; }"));
    // The toggle carries a text glyph, not a drawn icon, and is coloured by its own style sheet.
    connect(toggle, &QPushButton::clicked, this, &TopBar::toggle_sidebar_clicked);
    row->addWidget(toggle);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch();
    title = new QLabel(QStringLiteral("首页数据看板"), this);
    title->setObjectName(QStringLiteral("topBarTitle"));
    subtitle = new QLabel(QStringLiteral("数据概览与快捷操作"), this);
    subtitle->setObjectName(QStringLiteral("topBarSub"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titles->addStretch();
    row->addLayout(titles);
    // The stretch pushes every later widget to the right edge.
    row->addStretch();

    export_button = icon_button(Glyph::Export, QStringLiteral("btnQuickExport"),
                                QStringLiteral("一键全部导出（数据备份）"), this);
    connect(export_button, &QPushButton::clicked, this, &TopBar::export_clicked);
    row->addWidget(export_button);
    sync_button = icon_button(Glyph::Sync, QStringLiteral("btnQuickSync"),
                              QStringLiteral("一键同步数据"), this);
    connect(sync_button, &QPushButton::clicked, this, &TopBar::sync_clicked);
    row->addWidget(sync_button);
    server_switch = new ToggleSwitch(this);
    server_switch->setObjectName(QStringLiteral("serverSwitch"));
    server_switch->setToolTip(QStringLiteral("开启/关闭局域网同步服务器"));
    connect(server_switch, &ToggleSwitch::toggled, this, &TopBar::server_switch_toggled);
    row->addWidget(server_switch);

    if (with_bell) {
        bell = icon_button(Glyph::Bell, QStringLiteral("bellButton"), QString(), this);
        // The dot is a child of the bell, so move uses bell coordinates: the bell is fixed at 36
        // px wide, giving x = 24, y = 4, and the 10-px dot spans x 24 to 34.
        bell_badge = new QLabel(bell);
        bell_badge->setObjectName(QStringLiteral("bellBadge"));
        bell_badge->setFixedSize(10, 10);  // the 8-pixel dot inside its white border
        bell_badge->setStyleSheet(
            QStringLiteral("QLabel#bellBadge { background: #f56c6c; border: 1px solid white; "
                           "border-radius: 5px; }"));
        bell_badge->move(bell->width() - 12, 4);
        // Clicks on the dot pass through to the bell underneath.
        bell_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(bell, &QPushButton::clicked, this, &TopBar::bell_clicked);
        row->addWidget(bell);
        // Sets the tooltip to a count of 0 and hides the dot; it must follow the creation of bell
        // and bell_badge, which it uses.
        set_pending_count(0);
    }

    user_label = new QLabel(this);
    user_label->setObjectName(QStringLiteral("topUserLabel"));
    // Called only after user_label exists, since set_user writes into it.
    set_user(user);
    row->addWidget(user_label);
    auto* logout_button = new QPushButton(QStringLiteral("退出登录"), this);
    logout_button->setObjectName(QStringLiteral("btnLogout"));
    logout_button->setCursor(Qt::PointingHandCursor);
    connect(logout_button, &QPushButton::clicked, this, &TopBar::logout_clicked);
    row->addWidget(logout_button);
}

void TopBar::set_titles(const QString& title_text, const QString& subtitle_text) {
    title->setText(title_text);
    subtitle->setText(subtitle_text);
}

void TopBar::set_user(const QString& user) {
    user_label->setText(QStringLiteral("当前用户：") + user);
}

void TopBar::set_pending_count(int count) {
    if (!bell) return;
    // Negative counts show as 0. Example: 3 puts 3 in the tooltip and shows the dot; 0 or -2 hides
    // it.
    bell->setToolTip(QStringLiteral("数据审核（待审核%1条）").arg(qMax(0, count)));
    bell_badge->setVisible(count > 0);
}
