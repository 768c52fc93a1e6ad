/*
 * Builds a modal white dialog on the stack with the wrapped, centred, selectable message and a
 * single centred 确定 button coloured by type, then blocks in exec() until the dialog closes. The
 * dialog and its children are destroyed when the function returns. If an exception is thrown while
 * building or showing it, the function falls back to a plain QMessageBox, and any exception from
 * that is swallowed, so the function does not throw.
 */
#include "ui/message_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Anything other than "warning" or "error" takes the info colour, which is how unknown types show
// as info.
QString button_colour(const QString& type) {
    if (type == QStringLiteral("warning")) return QStringLiteral("#e6a23c");
    if (type == QStringLiteral("error")) return QStringLiteral("#f56c6c");
    return QStringLiteral("#409eff");
}
}  // namespace

void show_message_dialog(QWidget* parent, const QString& title, const QString& text,
                         const QString& type) {
    try {
        QDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("messageDialog"));
        dialog.setWindowTitle(title);
        dialog.setModal(true);
        dialog.setMinimumWidth(320);
        dialog.setMaximumWidth(500);
        dialog.setStyleSheet(QStringLiteral("QDialog#messageDialog { background: white; }"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(24, 24, 24, 18);
        layout->setSpacing(16);
        auto* label = new QLabel(text, &dialog);
        label->setObjectName(QStringLiteral("messageText"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setMinimumHeight(40);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setStyleSheet(
            QStringLiteral("font-size: 13px; color: #303133; background: transparent;"));
        layout->addWidget(label);
        // Keeps the button row at the bottom when the dialog is taller than its contents.
        layout->addStretch();
        auto* row = new QHBoxLayout;
        auto* button = new QPushButton(QStringLiteral("确定"), &dialog);
        button->setObjectName(QStringLiteral("messageOk"));
        button->setFixedHeight(34);
        button->setMinimumWidth(90);
        // As the default button, it is pressed by Enter.
        button->setDefault(true);
        const QString colour = button_colour(type);
        // The hover rule repeats the same colour, so hovering does not change the button's look.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                           "border-radius: 4px; padding: 0 18px; min-height: 34px; }"
                           "QPushButton:hover { background: %1; }")
                .arg(colour));
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
        row->addStretch();
        row->addWidget(button);
        row->addStretch();
        layout->addLayout(row);
        dialog.exec();
    } catch (...) {
        try {
            QMessageBox::information(parent, title, text);
        } catch (...) {
        }
    }
}
