#pragma once
// Issuing a certificate: the template's placeholders replaced by the filled values through the
// office layer's replacement (placeholders split over runs and inside tables included), the new
// Word file, and its cert_record row. The certificate page and the assistant issue the same way.

#include "certificates/cert_records.h"
#include "certificates/cert_templates.h"
#include "core/ui_message.h"

#include <QDateTime>
#include <QPair>
#include <QString>
#include <optional>

class DocxDocument;

// What the office layer replaces for each value, values in order: "{{name}}" itself, then the
// forms of the same placeholder the document writes with blanks inside the braces
// ("{{ 姓名 }}"), which the scan lists by their trimmed name.
QList<QPair<QString, QString>> placeholder_replacements(const DocxDocument& doc,
                                                        const CertValues& values);

// "{template}_{resident, or 未命名}_{yyyyMMdd_HHmmss}.docx" with characters that cannot stand
// in a file name ("/", "\" and the others Windows refuses) replaced by "_".
QString certificate_file_name(const QString& template_name, const QString& resident_name,
                              const QDateTime& moment);

struct CertFile {
    enum class Failure { NONE, TEMPLATE_MISSING, TEMPLATE_UNREADABLE, SAVE_FAILED };
    QString output_path;  // empty on failure
    Failure failure = Failure::NONE;
    QString detail;  // the error text of a failure
};
// Fills the template file with the values and saves the result in OUTPUT_DIR (created when
// missing) under certificate_file_name; an existing file of that name is never replaced (a
// "_2", "_3"… suffix is added).
CertFile fill_certificate(const QString& template_path, const CertValues& values,
                          const QString& output_dir, const QString& template_name,
                          const QString& resident_name);

// The certificate page's issue: fills the template with the dialog's values into cert_output,
// records it with OPERATOR and logs it. `failure` is set when no file was made; `warning` when
// the file was made but its record could not be stored.
struct CertIssueResult {
    QString output_path;
    qint64 record_id = 0;
    UiMessage failure;
    UiMessage warning;
};
CertIssueResult issue_certificate(const CertTemplate& tmpl, const CertValues& values,
                                  const QString& operator_name);

// The assistant's issue for a resident named in a question: the resident's value map, the file
// in the data folder's cert_output, a record by "知禾AI" and no log row. Every failure is
// reported in `message`, never thrown.
struct ChatCertificate {
    std::optional<QString> output_path;
    QString message;
};
ChatCertificate issue_chat_certificate(const CertTemplate& tmpl, const QString& person_name);
