/*
 * Lists the newest logged conversations, with refresh and clear buttons. Each load or clear opens
 * its own connection through open_db. A failed load shows its error as a list entry, and a failed
 * clear shows a warning. The list is reloaded on construction and after a successful clear.
 */
#include "assistant/conversation_log_tab.h"

#include "assistant/conversation_log.h"
#include "core/database.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ConversationLogTab::ConversationLogTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("conversationLogTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("对话历史"), QStringLiteral("sectionTitle"), this));
    auto* buttons = new QHBoxLayout;
    refresh_button = page_button(QStringLiteral("🔄 刷新"), QStringLiteral("btnDefault"), this);
    clear_button =
        page_button(QStringLiteral("🗑️ 清空历史"), QStringLiteral("btnDanger"), this);
    buttons->addWidget(refresh_button);
    buttons->addWidget(clear_button);
    buttons->addStretch();
    layout->addLayout(buttons);
    history_list = new QListWidget(this);
    history_list->setObjectName(QStringLiteral("conversationList"));
    history_list->setWordWrap(true);
    history_list->setSpacing(4);
    layout->addWidget(history_list, 1);
    connect(refresh_button, &QPushButton::clicked, this, &ConversationLogTab::load_history);
    connect(clear_button, &QPushButton::clicked, this, &ConversationLogTab::clear_history);
    load_history();
}

void ConversationLogTab::load_history() {
    // The list is cleared first, so a failed load leaves only the error entry.
    history_list->clear();
    try {
        auto conn = open_db();
        // Uses the default limit, so at most 50 rows are shown.
        const QList<LoggedConversation> rows = recent_conversations(*conn);
        // The placeholder is an ordinary list item.
        if (rows.isEmpty()) history_list->addItem(QStringLiteral("暂无对话历史"));
        for (const LoggedConversation& row : rows)
            history_list->addItem(conversation_item_text(row));
    } catch (const std::exception& error) {
        history_list->addItem(QStringLiteral("加载历史失败：") + QString::fromUtf8(error.what()));
    }
}

void ConversationLogTab::clear_history() {
    // Answering no leaves the table untouched.
    if (!prompts().question(this, QStringLiteral("确认"),
                            QStringLiteral("确定清空所有对话历史吗？")))
        return;
    try {
        auto conn = open_db();
        clear_conversations(*conn);
    } catch (const std::exception& error) {
        prompts().warning(this, QStringLiteral("失败"),
                          QStringLiteral("清空失败：") + QString::fromUtf8(error.what()));
        // Returning here skips the reload, so the list keeps its old rows.
        return;
    }
    load_history();
}
