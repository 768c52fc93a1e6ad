/*
 * Edits one stored template in a modal dialog that shows the name field, the current file's name,
 * its variables, a re-upload button and Save/Cancel. The dialog works on its own CertTemplate
 * copy. Re-uploading checks and copies the chosen file, then swaps the path and variables in that
 * copy and redraws. Saving passes the copy to save_template_edit and accepts only on success.
 * m_uploaded keeps the latest file copy this dialog made, so the destructor can delete it when the
 * dialog ends without being accepted.
 */
#include "certificates/cert_template_dialog.h"

#include "certificates/cert_files.h"
#include "certificates/cert_template_actions.h"
#include "core/current_user.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CertTemplateDialog::CertTemplateDialog(const CertTemplate& tmpl, QWidget* parent)
    : QDialog(parent), m_template(tmpl) {
    setObjectName(QStringLiteral("certTemplateDialog"));
    setWindowTitle(QStringLiteral("编辑模板 - ") + tmpl.template_name);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("模板名称："), this));
    m_name = new QLineEdit(tmpl.template_name, this);
    m_name->setObjectName(QStringLiteral("template_name"));
    layout->addWidget(m_name);
    layout->addWidget(new QLabel(QStringLiteral("当前Word文件："), this));
    m_file = text_label(QString(), QStringLiteral("hintText"), this);
    layout->addWidget(m_file);
    QPushButton* reupload = page_button(QStringLiteral("重新上传Word文件"), QStringLiteral("btnInfo"), this);
    // Turning off auto-default keeps this button from taking the Enter key as a click while focus
    // is in the name field.
    reupload->setAutoDefault(false);
    connect(reupload, &QPushButton::clicked, this, &CertTemplateDialog::reupload);
    layout->addWidget(reupload, 0, Qt::AlignLeft);
    m_fields_title = new QLabel(this);
    layout->addWidget(m_fields_title);
    m_fields = text_label(QString(), QStringLiteral("hintText"), this);
    layout->addWidget(m_fields);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnSuccess"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CertTemplateDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Fills the file and variable labels from the template as loaded, before any re-upload.
    show_file();
}

CertTemplateDialog::~CertTemplateDialog() {
    // Cancel, closing the window, or never reaching a successful save all end here and delete the
    // unsaved copy. After accept() the copy has become the template's file and is kept.
    if (result() != QDialog::Accepted) discard_template_copy(m_uploaded);
}

void CertTemplateDialog::show_file() {
    // An empty path shows 未设置; otherwise only the file name is shown, without its directory.
    m_file->setText(m_template.file_path.isEmpty() ? QStringLiteral("（未设置）")
                                                    : QFileInfo(m_template.file_path).fileName());
    m_fields_title->setText(QStringLiteral("当前变量（%1个）：").arg(m_template.fields.size()));
    m_fields->setText(m_template.fields.isEmpty() ? QStringLiteral("（无）")
                                                  : m_template.fields.join(QStringLiteral(", ")));
}

void CertTemplateDialog::reupload() {
    const QString source = prompts().open_file_name(this, QStringLiteral("选择Word模板"), QString(),
                                                    QStringLiteral("Word文件 (*.docx)"));
    // An empty result means the file dialog was cancelled, and nothing changes.
    if (source.isEmpty()) return;
    const UiMessage refused = check_template_file(source);
    if (!refused.empty()) {
        prompts().show(this, refused);
        return;
    }
    const TemplateCopy copy = copy_template_file(source, true);
    if (copy.path.isEmpty()) {
        prompts().show(this, copy.error);
        return;
    }
    discard_template_copy(m_uploaded);  // an earlier re-upload of this dialog that was not saved
    // Each earlier copy is deleted before the new one is tracked, so at most one unsaved copy
    // exists per dialog.
    m_uploaded = copy.path;
    // Only the in-memory path changes; the template's previous file is not touched here.
    m_template.file_path = copy.path;
    m_template.fields = copy.fields;
    show_file();
}

void CertTemplateDialog::save() {
    // The name is trimmed and checked inside save_template_edit. On a warning or error the message
    // is shown and the dialog stays open, so the user can correct it or cancel.
    const UiResult saved = save_template_edit(m_template.id, m_name->text(), m_template.file_path,
                                              m_template.fields, CURRENT_USER.get());
    if (!saved.ok) {
        prompts().show(this, saved.message);
        return;
    }
    // accept() sets the result that the destructor reads, which keeps the new copy on disk.
    accept();
}
