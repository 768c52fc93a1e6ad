/*
 * Builds the three modal dialogs of the backup import from word-wrapped labels and named buttons.
 * BackupSourceDialog records which button closed it in m_choice before accepting.
 * ImportConfirmDialog shows app_backup_confirmation_text and exposes its checkbox through
 * safety_copy(). ImportResultDialog shows app_import_summary above a read-only box filled by
 * app_import_details.
 */
#include "maintenance/app_backup_dialogs.h"

#include "maintenance/app_backup.h"
#include "maintenance/app_backup_import.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Word wrap lets long texts, such as the confirmation's many lines, fit the dialog's width instead
// of widening it.
QLabel* label(const QString& text, const QString& object_name, QWidget* parent) {
    auto* widget = new QLabel(text, parent);
    widget->setObjectName(object_name);
    widget->setWordWrap(true);
    return widget;
}

// The object name set here is the only thing distinguishing buttons of equal text across dialogs.
QPushButton* push_button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    return button;
}
}  // namespace

BackupSourceDialog::BackupSourceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("backupSourceDialog"));
    setWindowTitle(QStringLiteral("选择备份来源"));
    setModal(true);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(
        label(QStringLiteral("请选择App备份来源"), QStringLiteral("sectionTitle"), this));
    layout->addWidget(
        label(QStringLiteral("• 选择备份文件夹（包含data.json和images目录）可自动导入图片\n"
                             "• 选择单个data.json文件仅恢复数据库数据"),
              QStringLiteral("hintText"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = push_button(QStringLiteral("取消"), QStringLiteral("btnPlain"), this);
    auto* file = push_button(QStringLiteral("选择JSON文件"), QStringLiteral("btnInfo"), this);
    auto* folder =
        push_button(QStringLiteral("选择备份文件夹"), QStringLiteral("btnSuccess"), this);
    buttons->addWidget(cancel);
    buttons->addWidget(file);
    buttons->addWidget(folder);
    layout->addLayout(buttons);
    // Cancel and closing the window both reject and leave m_choice at Cancelled.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(file, &QPushButton::clicked, this, [this] {
        // The choice is set before accept(), so choice() is already valid when exec() returns.
        m_choice = JsonFile;
        accept();
    });
    connect(folder, &QPushButton::clicked, this, [this] {
        m_choice = BackupFolder;
        accept();
    });
}

ImportConfirmDialog::ImportConfirmDialog(const AppBackup& backup, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("importConfirmDialog"));
    setWindowTitle(QStringLiteral("确认导入恢复"));
    setModal(true);
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(
        label(app_backup_confirmation_text(backup), QStringLiteral("confirmText"), this));
    m_safety_copy = new QCheckBox(QStringLiteral("先备份当前数据库（推荐）"), this);
    m_safety_copy->setObjectName(QStringLiteral("safetyCopyCheck"));
    // Checked by default, so an import makes a safety copy unless the user clears the box.
    m_safety_copy->setChecked(true);
    layout->addWidget(m_safety_copy);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = push_button(QStringLiteral("取消"), QStringLiteral("btnPlain"), this);
    auto* confirm = push_button(QStringLiteral("确认导入"), QStringLiteral("btnDanger"), this);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Only "确认导入" accepts; cancelling or closing rejects, so the caller tells the two apart by
    // exec()'s result.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

// Meant to be read after exec() returns; the checkbox is a child of this dialog and lives as long
// as it does.
bool ImportConfirmDialog::safety_copy() const {
    return m_safety_copy->isChecked();
}

ImportResultDialog::ImportResultDialog(const AppImportResult& result, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("importResultDialog"));
    setWindowTitle(QStringLiteral("导入完成"));
    setModal(true);
    resize(560, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(
        label(QStringLiteral("✓ 数据导入完成"), QStringLiteral("sectionTitle"), this));
    // The summary gives the counts; the box below gives each table's and image's line.
    layout->addWidget(label(app_import_summary(result), QStringLiteral("importSummary"), this));
    auto* details = new QPlainTextEdit(app_import_details(result), this);
    details->setObjectName(QStringLiteral("importDetails"));
    details->setReadOnly(true);
    // Stretch factor 1 gives the details box all the extra height, so long lists scroll inside it.
    layout->addWidget(details, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = push_button(QStringLiteral("关闭"), QStringLiteral("btnInfo"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
