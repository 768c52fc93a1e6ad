#pragma once
// What the chat does with an uploaded spreadsheet or Word file besides the knowledge base:
// smart import into a register, template filling and download, smart filling of a Word form.
// Each writes its progress and result into the chat's conversation.

#include <QString>

class ChatDialog;

void smart_import_from_chat(ChatDialog* chat, const QString& path);
void fill_template_from_chat(ChatDialog* chat, const QString& path);
void smart_fill_from_chat(ChatDialog* chat, const QString& path);
