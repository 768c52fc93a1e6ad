#pragma once
// The page "知禾智库": how to ask the assistant, its knowledge documents, its security settings,
// the logged conversations, and the filling of blank templates from the registers.

#include "ui/page.h"

#include <QWidget>

class ConversationLogTab;
class KnowledgeDocsTab;
class QTabWidget;
class SecuritySettingsTab;
class TemplateFillTab;

class AssistantAdminPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit AssistantAdminPage(QWidget* parent = nullptr);

    QTabWidget* tabs = nullptr;
    KnowledgeDocsTab* knowledge_tab = nullptr;
    SecuritySettingsTab* security_tab = nullptr;
    ConversationLogTab* conversation_tab = nullptr;
    TemplateFillTab* template_tab = nullptr;
};
