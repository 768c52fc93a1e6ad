// The chat's "📄 模板填充并下载": fills an uploaded blank spreadsheet or Word form from the
// residents register into a copy beside it and offers the copy for download. Reading and
// filling run off the window thread.
#include "assistant/chat_dialog.h"
#include "assistant/chat_document_actions.h"
#include "core/off_thread.h"
#include "documents/filled_copy.h"
#include "documents/quick_sheet_fill.h"
#include "documents/quick_word_fill.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QPointer>

namespace {
// Sheets are always written to an .xlsx copy. The reply depends on two results: no header and no
// error gives only the no-header hint, while a found header shows its row and the column mapping
// even when the fill then fails. For example, header_row 2 with ok false gives both system rows
// and then the failure.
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
void fill_word_form(QPointer<ChatDialog> chat, const QString& path, const WordFormShape& shape,
                    const QString& person) {
    run_off_window_thread([chat, path, shape, person](const Post& post) {
        // The Word copy keeps the .docx form.
        const QString output = filled_copy_path(path, QStringLiteral("docx"));
        std::optional<DataRecord> record;
        QuickWordFill fill;
        // The record is looked up only for a non-empty name. A name that matches no resident fails
        // without calling quick_fill_word, while an empty name passes an empty optional to it.
        if (!person.isEmpty() && !(record = resident_fill_record(person)))
            fill.error = QStringLiteral("未找到居民：") + person;
        else
            fill = quick_fill_word(path, output, shape, record);
        post([chat, path, output, fill] {
            if (!chat) return;
            if (!fill.ok) {
                chat->add_assistant_text(QStringLiteral("❌ Word模板填充失败：") + fill.error);
                return;
            }
            chat->add_file_download(quick_word_done_text(QFileInfo(path).fileName(), fill),
                                    QStringLiteral("📥 下载 ") + QFileInfo(output).fileName(),
                                    output);
        });
    });
}

// Placeholders are filled for the resident the clerk names: a form is about one person, and
// taking whichever resident comes first would put a stranger's ID and bank card into it. With
// no name given only the tables are filled.
void read_word_form(QPointer<ChatDialog> chat, const QString& path) {
    run_off_window_thread([chat, path](const Post& post) {
        const WordFormShape shape = read_word_form_shape(path);
        post([chat, path, shape] {
            if (!chat) return;
            // A read error stops before any prompt.
            if (!shape.error.isEmpty()) {
                chat->add_assistant_text(QStringLiteral("❌ Word模板填充失败：") + shape.error);
                return;
            }
            // A form with nothing fillable ends with a hint, and no copy is made.
            if (!shape.fillable()) {
                chat->add_assistant_text(quick_word_nothing_text());
                return;
            }
            QString person;
            // The name is asked for only when the form has placeholders; without them, person
            // stays empty.
            if (!shape.placeholders.isEmpty()) {
                const std::optional<QString> answer = prompts().get_text(
                    chat, QStringLiteral("输入居民姓名"),
                    QStringLiteral("模板中有%1个占位符，请输入用于填充的居民姓名（留空则只填充表格）：")
                        .arg(shape.placeholders.size()));
                if (answer) person = answer->trimmed();
                // Closing the prompt always cancels, but a blank name cancels only when the form
                // has no name table. For example, 3 placeholders, a blank answer and no name table
                // end as cancelled.
                if (!answer || (person.isEmpty() && !shape.has_name_table)) {
                    chat->add_assistant_text(QStringLiteral("❌ 已取消模板填充"));
                    return;
                }
            }
            fill_word_form(chat, path, shape, person);
        });
    });
}
}  // namespace

void fill_template_from_chat(ChatDialog* chat, const QString& path) {
    // The start message is added before either branch. The suffix test ignores case, and every
    // file that is not .docx takes the sheet path.
    chat->add_system_text(QStringLiteral("📄 开始模板填充：") + QFileInfo(path).fileName());
    if (QFileInfo(path).suffix().toLower() == QStringLiteral("docx"))
        read_word_form(chat, path);
    else
        fill_sheet(chat, path);
}
