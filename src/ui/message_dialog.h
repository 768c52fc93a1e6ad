#pragma once
// The styled message dialog that replaces the standard information, warning and error boxes.

#include <QString>

class QWidget;

// Shows a modal message and returns when it is closed. type is "info", "warning" or "error"
// (anything else shows as "info").
void show_message_dialog(QWidget* parent, const QString& title, const QString& text,
                         const QString& type = QStringLiteral("info"));
