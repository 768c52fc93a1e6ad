// The register page's spreadsheet buttons: ask for the file, run the transfer core behind a
// progress dialog, relist after an import and show the core's message.

#include "core/clock.h"
#include "core/current_user.h"
#include "records/generic_table_page.h"
#include "records/register_transfer.h"
#include "ui/prompts.h"
#include "ui/app_context.h"

#include <QProgressDialog>
#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

namespace {

// A window-modal progress dialog fed by the transfer's callback. The transfer runs on the GUI
// thread (the import submits through the main window's master services), so each report
// repaints the dialog; user input stays blocked by the modality until it closes.
class TransferProgressDialog {
public:
    // A range of 0 to 0 shows a busy indicator until the first report sets a maximum; the empty
    // cancel text and setCancelButton(nullptr) leave nothing to cancel with.
    TransferProgressDialog(QWidget* parent, const QString& caption, const QString& label)
        : m_dialog(std::make_unique<QProgressDialog>(label, QString(), 0, 0, parent)) {
        m_dialog->setObjectName(QStringLiteral("transferProgress"));
        m_dialog->setWindowTitle(caption);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setCancelButton(nullptr);
        // With auto close and reset off, reaching the maximum neither hides nor rewinds the
        // dialog; it closes only in the destructor.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        // Short transfers finish before the 300 ms delay and never show the dialog.
        m_dialog->setMinimumDuration(300);
        m_dialog->setValue(0);
    }
    ~TransferProgressDialog() { m_dialog->close(); }

    // The callback holds a raw pointer to the dialog, so it may only be called while this object
    // lives; the callers keep the transfer inside the object's scope.
    TransferProgress callback() {
        QProgressDialog* dialog = m_dialog.get();
        return [dialog](qint64 done, qint64 total) {
            // Worked example: a total of −5 becomes 0, which keeps the busy indicator; 3 000 000
            // 000 becomes INT_MAX. done is then held within 0 and that maximum.
            const int maximum = int(std::min<qint64>(std::max<qint64>(total, 0), INT_MAX));
            if (dialog->maximum() != maximum) dialog->setMaximum(maximum);
            // A modal progress dialog processes events in setValue once it is shown.
            dialog->setValue(int(std::min<qint64>(std::max<qint64>(done, 0), maximum)));
        };
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

// Maps the core's message kind to the prompt of the same severity.
void show_transfer_message(QWidget* parent, const TransferMessage& message) {
    switch (message.kind) {
        case TransferMessage::Kind::Information:
            prompts().information(parent, message.title, message.text);
            break;
        case TransferMessage::Kind::Warning:
            prompts().warning(parent, message.title, message.text);
            break;
        case TransferMessage::Kind::Critical:
            prompts().critical(parent, message.title, message.text);
            break;
    }
}

// A snapshot of the page for the transfer core: title, table, effective and default columns, plus
// the logged-in user.
RegisterPageInfo page_info(const GenericTablePage& page) {
    RegisterPageInfo info;
    info.title = page.title;
    info.table_name = page.table_name;
    info.columns = page.columns;
    info.default_columns = page.default_columns;
    info.user_name = CURRENT_USER.get();
    return info;
}

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace

void GenericTablePage::export_file() {
    const QString path =
        prompts().save_file_name(this, QStringLiteral("导出表格"),
                                 export_default_name(title, now_local()), TRANSFER_FILE_FILTERS);
    // An empty path means the file dialog was cancelled, so nothing is written.
    if (path.isEmpty()) return;
    try {
        ExportResult result;
        {
            TransferProgressDialog progress(this, QStringLiteral("导出表格"),
                                            QStringLiteral("正在导出%1...").arg(title));
            result = export_register(page_info(*this), path, progress.callback());
        }
        show_transfer_message(this, result.message);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("导出失败"), error_text(e));
    }
}

void GenericTablePage::download_template() {
    const QString path = prompts().save_file_name(
        this, QStringLiteral("下载导入模板"), template_default_name(title), TRANSFER_FILE_FILTERS);
    if (path.isEmpty()) return;
    try {
        // The template is written without a progress dialog.
        const TemplateResult result = write_import_template(page_info(*this), path);
        show_transfer_message(this, result.message);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("生成失败"), error_text(e));
    }
}

void GenericTablePage::import_file() {
    const QString path = prompts().open_file_name(this, QStringLiteral("选择导入文件"), QString(),
                                                  IMPORT_FILE_FILTER);
    if (path.isEmpty()) return;
    try {
        ImportResult result;
        {
            TransferProgressDialog progress(this, QStringLiteral("批量导入"),
                                            QStringLiteral("正在导入%1...").arg(title));
            result = import_register_file(page_info(*this), path, master_of(context()),
                                          progress.callback());
        }
        // Relisting happens only when the import finished as Done; the hook runs only when records
        // were added, with their ids.
        if (result.status == ImportResult::Status::Done) {
            load_data();
            if (!result.added_ids.isEmpty()) {
                DataChange change;
                change.imported_ids = result.added_ids;
                on_data_changed(QStringLiteral("import"), change);
            }
        }
        show_transfer_message(this, result.message);
    } catch (const std::exception& e) {
        // Any std::exception from the file choice onwards ends here, with its text after "导入异常：".
        prompts().critical(this, QStringLiteral("导入失败"),
                           QStringLiteral("导入异常：") + error_text(e));
    }
}
