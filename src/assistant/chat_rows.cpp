/*
 * Builds each conversation row as a widget that parents its children, so deleting a row removes
 * its avatar, bubble and buttons. Every row uses row_layout's margins and spacing. Assistant,
 * result and thinking rows lead with the round avatar, while user rows end with a 36 px badge. The
 * assistant bubble row serves both the plain row and the file row, and can hand back its inner
 * column so that a button sits under the bubble.
 */
#include "assistant/chat_rows.h"

#include "assistant/avatar_image.h"
#include "assistant/chat_texts.h"
#include "platform/open_with_desktop.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int BUBBLE_MAX_WIDTH = 400;

// A square label of `size` px showing the round avatar drawn at that same size, so the image fills
// it exactly.
QLabel* avatar_label(int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(circular_avatar(size));
    return label;
}

QHBoxLayout* row_layout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    return layout;
}

// Bubbles wrap at 400 px, and their text can be selected and copied with the mouse but not edited.
QLabel* bubble(const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    label->setMaximumWidth(BUBBLE_MAX_WIDTH);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QWidget* assistant_bubble_row(const QString& text, QWidget* parent, QVBoxLayout** column) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("assistantRow"));
    QHBoxLayout* layout = row_layout(row);
    layout->addWidget(avatar_label(36, row), 0, Qt::AlignTop);
    // The bubble sits in a nested vertical layout rather than straight in the row, so
    // make_file_row can stack its button below it.
    auto* body = new QVBoxLayout;
    body->setSpacing(6);
    QLabel* label = bubble(QStringLiteral("assistantBubble"), row);
    label->setTextFormat(Qt::RichText);
    label->setText(chat_rich_text(text));
    body->addWidget(label, 0, Qt::AlignLeft);
    layout->addLayout(body);
    // The trailing stretch takes the spare width, which keeps the bubble against the avatar on the
    // left.
    layout->addStretch(1);
    if (column) *column = body;
    return row;
}
}  // namespace

QWidget* make_user_row(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("userRow"));
    QHBoxLayout* layout = row_layout(row);
    layout->addStretch(1);
    QLabel* label = bubble(QStringLiteral("userBubble"), row);
    // Plain text, so the user's own words are shown literally and never parsed as HTML.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label, 0, Qt::AlignTop);
    auto* me = new QLabel(QStringLiteral("我"), row);
    me->setObjectName(QStringLiteral("userBadge"));
    me->setFixedSize(36, 36);
    me->setAlignment(Qt::AlignCenter);
    layout->addWidget(me, 0, Qt::AlignTop);
    return row;
}

QWidget* make_assistant_row(const QString& text, QWidget* parent) {
    return assistant_bubble_row(text, parent, nullptr);
}

QWidget* make_system_row(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("systemRow"));
    QHBoxLayout* layout = row_layout(row);
    auto* pill = new QLabel(row);
    pill->setObjectName(QStringLiteral("systemPill"));
    pill->setTextFormat(Qt::PlainText);
    pill->setText(text);
    pill->setWordWrap(true);
    layout->addStretch(1);
    layout->addWidget(pill);
    layout->addStretch(1);
    return row;
}

QWidget* make_result_row(QWidget* parent, QVBoxLayout** column) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("resultRow"));
    QHBoxLayout* layout = row_layout(row);
    layout->addWidget(avatar_label(36, row), 0, Qt::AlignTop);
    auto* body = new QWidget(row);
    body->setObjectName(QStringLiteral("resultColumn"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(8);
    // Stretch factor 1 gives the column all the width left after the avatar; `column` must not be
    // null, because it is written without a check.
    layout->addWidget(body, 1);
    *column = body_layout;
    return row;
}

QWidget* make_file_row(const QString& text, const QString& button_text, const QString& path,
                       QWidget* parent) {
    QVBoxLayout* column = nullptr;
    QWidget* row = assistant_bubble_row(text, parent, &column);
    auto* open = new QPushButton(button_text, row);
    open->setObjectName(QStringLiteral("chatActionButton"));
    open->setCursor(Qt::PointingHandCursor);
    // The row is the connection's context, so the handler goes away with the row, and the path is
    // captured by value. A missing file and a failed open show the same warning.
    QObject::connect(open, &QPushButton::clicked, row, [row, path] {
        if (!QFileInfo::exists(path) || !open_with_desktop(path))
            prompts().warning(row, QStringLiteral("提示"), QStringLiteral("文件不存在：") + path);
    });
    column->addWidget(open, 0, Qt::AlignLeft);
    return row;
}

ThinkingRow::ThinkingRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("thinkingRow"));
    QHBoxLayout* layout = row_layout(this);
    layout->addWidget(avatar_label(28, this), 0, Qt::AlignVCenter);
    for (QLabel*& dot : m_dots) {
        dot = new QLabel(QStringLiteral("●"), this);
        dot->setFixedWidth(16);
        dot->setAlignment(Qt::AlignCenter);
        layout->addWidget(dot);
    }
    layout->addStretch(1);
    m_timer = new QTimer(this);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &ThinkingRow::step);
    m_timer->start();
    // The first step moves m_current from -1 to 0, so the first dot is highlighted at once rather
    // than after 400 ms.
    step();
}

void ThinkingRow::step() {
    // Cycles 0, 1, 2, 0: from 2, (2 + 1) % 3 = 0.
    m_current = (m_current + 1) % 3;
    for (int k = 0; k < 3; ++k)
        m_dots[k]->setStyleSheet(k == m_current
                                     ? QStringLiteral("color: #1E5AA8; font-size: 16px;")
                                     : QStringLiteral("color: #93c5fd; font-size: 10px;"));
}
