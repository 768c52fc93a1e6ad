#pragma once
// What the certificate page and the command line do with templates, as one step each: storing
// an uploaded copy under a name, saving an edit, deleting; each writes its log row and gives
// the message that reports it.

#include "certificates/cert_files.h"
#include "core/ui_message.h"

#include <QString>
#include <QStringList>

// Inserts the template row for a checked copy (trimmed, non-empty name) and logs the upload.
// The copy is removed again when the row cannot be stored.
struct TemplateAdded {
    qint64 id = 0;
    UiMessage message;  // "上传成功" with the variables found, or the failure
};
TemplateAdded add_template_from_copy(const TemplateCopy& copy, const QString& name,
                                     const QString& user);
// Saves a changed name and file; the previous file stays on disk.
UiResult save_template_edit(qint64 id, const QString& name, const QString& file_path,
                            const QStringList& fields, const QString& user);
UiResult remove_template(qint64 id, const QString& user);
