#pragma once
// What the chat does with an uploaded spreadsheet or Word file besides the knowledge base:
// smart import into the registers, template filling and smart Word filling. Each is one
// function that the document-automation work fills in; until then it tells the clerk so.

#include <QString>

class QWidget;

void smart_import_from_chat(QWidget* parent, const QString& path);
void fill_template_from_chat(QWidget* parent, const QString& path);
void smart_fill_from_chat(QWidget* parent, const QString& path);
