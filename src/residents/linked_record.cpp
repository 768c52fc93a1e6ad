/*
 * Opens a linked record in one of two ways. With an application context, its record detail is
 * used, which can edit the record and call back. Without one, a modal read-only dialog is built
 * here from the loaded values. The fallback loads label/value pairs with load_generic_detail,
 * shows them as selectable text and never calls on_edited.
 */
#include "residents/linked_record.h"

#include "records/record_store.h"
#include "ui/prompts.h"
#include "ui/app_context.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void show_read_only_detail(const QString& table, const QList<ModuleColumn>& columns,
                           qint64 record_id, const QString& title, QWidget* parent) {
    const DetailValues values = load_generic_detail(table, columns, record_id);
    // A missing record is the only failure the user is told about.
    if (values.status == ReadStatus::NotFound) {
        prompts().warning(parent, QStringLiteral("提示"), QStringLiteral("未找到该记录"));
        return;
    }
    if (values.status != ReadStatus::Ok) return;  // printed by the loader
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("recordDetailDialog"));
    dialog.setWindowTitle(title + QStringLiteral(" - 详情查看"));
    dialog.setMinimumWidth(420);
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(QStringLiteral("📋 ") + title + QStringLiteral(" 详情"), &dialog);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    auto* form = new QFormLayout();
    // Rows keep the order of detail_data: the first member of each pair is the label, the second
    // the shown value.
    for (const auto& pair : values.detail_data) {
        auto* value = new QLabel(pair.second, &dialog);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(pair.first + QStringLiteral("："), value);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("✕ 关闭"), &dialog);
    // Close rejects the dialog; nothing here reads the result of exec.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    dialog.exec();
}
}  // namespace

void open_linked_record(AppContext* context, const QString& table,
                        const QList<ModuleColumn>& columns, qint64 record_id, const QString& title,
                        QWidget* parent, const std::function<void()>& on_edited) {
    // A context takes over completely, including the on_edited call. The read-only path below
    // drops on_edited, since nothing can be edited there.
    if (context) {
        context->open_record_detail(table, columns, record_id, title, parent, on_edited);
        return;
    }
    show_read_only_detail(table, columns, record_id, title, parent);
}
