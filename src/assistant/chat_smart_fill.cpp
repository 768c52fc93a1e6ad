// The chat's "🧠 智能分析填充": analyses an uploaded application form, asks for the applicant
// when the form names none, fills the form from the registers into a copy beside it and offers
// the copy for download. Reading and filling run off the window thread.
#include "assistant/chat_dialog.h"
#include "assistant/chat_document_actions.h"
#include "core/off_thread.h"
#include "documents/smart_template_filler.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QPointer>

namespace {
// This is the second step. The filled copy goes to smart_fill_output_path(path) off the window
// thread, and the result is posted back. The QPointer check drops the reply if the chat was closed
// in the meantime. A failure shows the message, and a success adds a download row for the copy.
void fill_form(QPointer<ChatDialog> chat, const QString& path, const QString& applicant) {
    run_off_window_thread([chat, path, applicant](const Post& post) {
        const QString output = smart_fill_output_path(path);
        const SmartFillResult result = smart_fill(path, output, applicant);
        post([chat, path, output, result] {
            if (!chat) return;
            if (!result.success) {
                chat->add_assistant_text(QStringLiteral("❌ 智能填充失败：") + result.message);
                return;
            }
            chat->add_file_download(smart_fill_done_text(QFileInfo(path).fileName(), result),
                                    QStringLiteral("📥 下载 ") + QFileInfo(output).fileName(),
                                    output);
        });
    });
}
}  // namespace

void smart_fill_from_chat(ChatDialog* chat, const QString& path) {
    const QFileInfo file(path);
    // The suffix test ignores case, so "form.DOCX" passes; any other file is refused before any
    // message or work.
    if (file.suffix().toLower() != QStringLiteral("docx")) {
        prompts().warning(chat, QStringLiteral("提示"),
                          QStringLiteral("智能分析填充仅支持Word文档（.docx）"));
        return;
    }
    chat->add_assistant_text(QStringLiteral("🧠 正在智能分析文档：%1...").arg(file.fileName()));
    QPointer<ChatDialog> self(chat);
    // This is the first step: the analysis runs off the window thread, and an error string, when
    // set, wins over the analysis.
    run_off_window_thread([self, path](const Post& post) {
        QString error;
        const FormAnalysis analysis = analyze_document(path, &error);
        post([self, path, analysis, error] {
            if (!self) return;
            if (!error.isEmpty()) {
                self->add_assistant_text(QStringLiteral("❌ 智能分析填充失败：") + error);
                return;
            }
            self->add_assistant_text(analysis_summary_text(analysis));
            QString applicant = analysis.applicant_name;
            // The clerk is asked only when the analysis found no applicant; a cancelled or blank
            // answer stops here, and the name is trimmed.
            if (applicant.isEmpty()) {
                const std::optional<QString> answer = prompts().get_text(
                    self, QStringLiteral("输入申请人姓名"),
                    QStringLiteral("请输入申请人姓名（用于查询家庭成员和赡养抚养扶养人信息）："));
                if (!answer || answer->trimmed().isEmpty()) {
                    self->add_assistant_text(QStringLiteral("❌ 已取消智能填充"));
                    return;
                }
                applicant = answer->trimmed();
            }
            // The prompt runs inside the posted callback, so filling starts only after the clerk
            // has answered.
            fill_form(self, path, applicant);
        });
    });
}
