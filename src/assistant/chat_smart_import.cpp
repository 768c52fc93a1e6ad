/*
 * Reads an uploaded table off the window thread. Back in the posted callback, and only if the chat
 * still exists, it reports the column and row counts as a system row and opens the import dialog
 * with the parsed headers and rows. A parse error becomes a warning, and an exception thrown
 * inside the callback becomes a critical prompt.
 */
#include "assistant/chat_dialog.h"
#include "assistant/chat_document_actions.h"
#include "core/off_thread.h"
#include "documents/smart_import_dialog.h"
#include "documents/smart_importer.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QPointer>
#include <exception>

void smart_import_from_chat(ChatDialog* chat, const QString& path) {
    // A large sheet takes a while to read: the chat keeps answering meanwhile.
    QPointer<ChatDialog> self(chat);
    run_off_window_thread([self, path](const Post& post) {
        const ParsedTable table = SmartImporter::parse_file(path);
        post([self, path, table] {
            if (!self) return;
            try {
                if (!table.ok()) {
                    prompts().warning(self, QStringLiteral("解析失败"), table.error);
                    return;
                }
                self->add_system_text(QStringLiteral("📊 已上传表格：%1（%2列，%3行）")
                                          .arg(QFileInfo(path).fileName())
                                          .arg(table.headers.size())
                                          .arg(table.rows.size()));
                SmartImportDialog dialog(path, table.headers, table.rows, self);
                // exec() blocks the callback until the clerk closes the dialog.
                dialog.exec();
            } catch (const std::exception& e) {
                prompts().critical(self, QStringLiteral("导入失败"),
                                   QStringLiteral("智能导入失败：") + QString::fromUtf8(e.what()));
            }
        });
    });
}
