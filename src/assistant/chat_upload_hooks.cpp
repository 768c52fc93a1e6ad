/*
 * Each of the three upload actions ignores its path and shows the same information prompt on the
 * given parent.
 */
#include "assistant/chat_upload_hooks.h"

#include "ui/prompts.h"

namespace {
void not_available_yet(QWidget* parent) {
    prompts().information(parent, QStringLiteral("提示"), QStringLiteral("该功能将在后续版本提供"));
}
}  // namespace

void smart_import_from_chat(QWidget* parent, const QString&) {
    not_available_yet(parent);
}

void fill_template_from_chat(QWidget* parent, const QString&) {
    not_available_yet(parent);
}

void smart_fill_from_chat(QWidget* parent, const QString&) {
    not_available_yet(parent);
}
