#include "shell/top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TopBar::TopBar(const QString& user, QWidget* parent) : QFrame(parent) {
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
    row->addStretch();

    user_label = new QLabel(this);
    user_label->setObjectName(QStringLiteral("topUserLabel"));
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
