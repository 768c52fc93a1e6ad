#pragma once
// The smart filler of civil-affairs application forms: from a Word form and an applicant it
// fills the person tables (family members, supporters, moved-out children, related households)
// and the applicant's placeholders from the registers, into a copy. The form itself is never
// changed.

#include "documents/form_analysis.h"

#include <QString>

struct SmartFillResult {
    bool success = false;
    QString applicant_name;
    bool resident_found = false;
    int family_table_filled = 0;
    int supporter_table_filled = 0;
    int moc_table_filled = 0;
    int fr_table_filled = 0;
    int placeholder_filled = 0;
    int family_members_count = 0;
    int supporters_count = 0;
    int moc_count = 0;
    int fr_count = 0;
    QString message;
};

// Fills `template_path` into `output_path` (its folder made when missing). The applicant is
// `applicant_name` when given, else the one the form names. On failure nothing is written and
// the message says why.
SmartFillResult smart_fill(const QString& template_path, const QString& output_path,
                           const QString& applicant_name = QString());

// Where the chat puts the filled copy: "{base name}_已填充.docx" beside the form.
QString smart_fill_output_path(const QString& template_path);

// The chat's lines after a successful fill of the form named `file_name`.
QString smart_fill_done_text(const QString& file_name, const SmartFillResult& result);
