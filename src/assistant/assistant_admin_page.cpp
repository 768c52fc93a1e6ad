/*
 * Builds the assistant administration page: a gradient title card above a tab widget with five
 * tabs, in the order usage, knowledge base, security, conversation history and template fill. Four
 * tab objects are kept in members; the usage tab comes from create_usage_tab and is not kept.
 */
#include "assistant/assistant_admin_page.h"

#include "assistant/assistant_usage_tab.h"
#include "assistant/conversation_log_tab.h"
#include "assistant/knowledge_docs_tab.h"
#include "assistant/security_settings_tab.h"
#include "documents/template_fill_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QFrame* title_card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("assistantTitleCard"));
    // The style sheet is scoped by object name, so the gradient is not applied to child widgets.
    // Labels inside the card get white text on a transparent background.
    frame->setStyleSheet(QStringLiteral(
        "QFrame#assistantTitleCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #1e5aa8, stop:1 #3b82f6); border-radius: 10px; }"
        "QFrame#assistantTitleCard QLabel { color: white; background: transparent; }"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(16);
    auto* icon = new QLabel(QStringLiteral("🤖"), frame);
    icon->setStyleSheet(QStringLiteral("font-size: 36px;"));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("知禾智库 · 本地AI管理"), frame);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    auto* subtitle =
        new QLabel(QStringLiteral("完全离线运行 · 数据不外传 · 查询速度毫秒级"), frame);
    subtitle->setStyleSheet(QStringLiteral("font-size: 13px;"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts);
    row->addStretch();
    return frame;
}
}  // namespace

AssistantAdminPage::AssistantAdminPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("assistantAdminPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(title_card(this));
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("assistantTabs"));
    knowledge_tab = new KnowledgeDocsTab(tabs);
    security_tab = new SecuritySettingsTab(tabs);
    conversation_tab = new ConversationLogTab(tabs);
    // Tab order follows the addTab calls, so the template tab, though created after the first
    // four, is still added last.
    tabs->addTab(create_usage_tab(tabs), QStringLiteral("📖 使用说明"));
    tabs->addTab(knowledge_tab, QStringLiteral("📚 知识库"));
    tabs->addTab(security_tab, QStringLiteral("🔐 安全设置"));
    tabs->addTab(conversation_tab, QStringLiteral("💬 对话历史"));
    template_tab = new TemplateFillTab(tabs);
    tabs->addTab(template_tab, QStringLiteral("📋 模板填充"));
    // A stretch factor of 1 gives the tab widget all the height left below the title card.
    layout->addWidget(tabs, 1);
}
