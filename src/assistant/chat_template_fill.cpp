// The chat's "📄 模板填充并下载": fills an uploaded blank spreadsheet form from the residents
// register into a copy beside it and offers the copy for download. The filling runs off the
// window thread.
#include "assistant/chat_dialog.h"
#include "assistant/chat_document_actions.h"
#include "core/off_thread.h"
#include "documents/filled_copy.h"
#include "documents/quick_sheet_fill.h"

#include <QFileInfo>
#include <QPointer>

namespace {
void fill_sheet(QPointer<ChatDialog> chat, const QString& path) {
    run_off_window_thread([chat, path](const Post& post) {
        const QString output = filled_copy_path(path, QStringLiteral("xlsx"));
        const QuickSheetFill fill = quick_fill_sheet(path, output);
        post([chat, path, output, fill] {
            if (!chat) return;
            if (fill.header_row < 0 && fill.error.isEmpty()) {
                chat->add_assistant_text(quick_fill_no_header_text());
                return;
            }
            if (fill.header_row >= 0) {
                chat->add_system_text(quick_fill_header_text(fill));
                chat->add_system_text(quick_fill_mapping_text(fill));
            }
            if (!fill.ok) {
                chat->add_assistant_text(QStringLiteral("❌ 模板填充失败：") + fill.error);
                return;
            }
            chat->add_file_download(quick_fill_done_text(QFileInfo(path).fileName(), fill),
                                    QStringLiteral("📥 下载 ") + QFileInfo(output).fileName(),
                                    output);
        });
    });
}
}  // namespace

void fill_template_from_chat(ChatDialog* chat, const QString& path) {
    chat->add_system_text(QStringLiteral("📄 开始模板填充：") + QFileInfo(path).fileName());
    fill_sheet(chat, path);
}
