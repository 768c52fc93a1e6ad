#pragma once
// What a template fill writes and where: stored values as the text a cell receives, and the
// rule that a filled copy never lands on its template.

#include <QString>
#include <QVariant>

// A stored value as text: numbers as Python prints them ("3", "2.5", "3.0"), NULL as "".
QString fill_value_text(const QVariant& value);

// The message when the output would replace the template (same file, also through another
// spelling or a link); empty when the output may be written.
QString output_replaces_template(const QString& template_path, const QString& output_path);
