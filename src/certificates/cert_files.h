#pragma once
// The files of certificates: the folders, the checks and copy of an uploaded Word template,
// the placeholder scan and the sample template.

#include "core/ui_message.h"

#include <QString>
#include <QStringList>

class DocxDocument;

// The largest template accepted (10 MB).
constexpr qint64 CERT_TEMPLATE_MAX_BYTES = 10485760;
constexpr char CERT_SAMPLE_NAME[] = "证明模板示例.docx";

// "cert_templates" and "cert_output" below get_writable_app_dir() (the program folder when it
// is writable, else the data folder), created when missing.
QString cert_templates_dir();
QString cert_output_dir();
// "cert_output" in the data folder: where the assistant's certificates go.
QString chat_cert_output_dir();

// Distinct trimmed placeholder names ("{{name}}") of the body paragraphs and table cells in
// order of first appearance, also where Word split a placeholder over several runs.
QStringList scan_placeholders(const DocxDocument& doc);

// What makes a file acceptable as a template, checked before anything is copied: a ".docx"
// name, at most 10 MB, the ZIP signature. An empty message when it is acceptable.
UiMessage check_template_file(const QString& path);

struct TemplateCopy {
    QString path;        // the copy in cert_templates; empty on failure
    QStringList fields;  // its placeholders
    UiMessage error;     // why there is no copy
};
// Copies an accepted file into cert_templates under its own name, or as
// "{base}_{Unix seconds}{extension}" when that is taken or when `always_suffixed` (a
// re-upload), then opens the copy and scans it. A copy that cannot be read or has no
// placeholder is removed again: the folder keeps only files a template row can use.
TemplateCopy copy_template_file(const QString& source, bool always_suffixed);
// Removes a copy that no template row took (the clerk cancelled the name).
void discard_template_copy(const QString& path);

// Makes sure the sample template exists in cert_templates: a shipped "证明模板示例.docx" from
// the resource folder or the program folder (in that order) is copied over it, else it is
// written anew. Returns the sample's path, or the error text.
struct SampleTemplate {
    QString path;
    QString error;
};
SampleTemplate ensure_sample_template();
