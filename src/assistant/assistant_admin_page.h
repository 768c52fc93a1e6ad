#pragma once
// The page "知禾智库": how to ask the assistant, its knowledge documents, its security settings,
// the logged conversations, and the template filling (a later addition; the tab says so).

#include "ui/page.h"

#include <QWidget>

class ConversationLogTab;
class KnowledgeDocsTab;
class QTabWidget;
class SecuritySettingsTab;

class AssistantAdminPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit AssistantAdminPage(QWidget* parent = nullptr);

    QTabWidget* tabs = nullptr;
    KnowledgeDocsTab* knowledge_tab = nullptr;
    SecuritySettingsTab* security_tab = nullptr;
    ConversationLogTab* conversation_tab = nullptr;
};

// The tab "📋 模板填充" until template filling from the registers exists.
QWidget* create_template_fill_tab(QWidget* parent);
