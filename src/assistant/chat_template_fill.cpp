#include "assistant/chat_dialog.h"
#include "assistant/chat_document_actions.h"
#include "ui/prompts.h"

void fill_template_from_chat(ChatDialog* chat, const QString&) {
    prompts().information(chat, QStringLiteral("提示"), QStringLiteral("该功能将在后续版本提供"));
}
