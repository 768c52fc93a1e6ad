#pragma once
// Old Word (.doc) files are read by converting them to .docx. On this platform LibreOffice
// does the conversion when it is installed (on Windows Word would serve); without a converter
// the result says so and callers show their own note.

#include <QString>

struct DocConversion {
    bool available = false;  // a converter was found
    bool ok = false;
    QString docx_path;  // the converted copy (the caller deletes it)
    QString message;    // why it failed
};

// Converts into out_dir (created when missing); waits at most timeout_ms.
DocConversion convert_doc_to_docx(const QString& doc_path, const QString& out_dir,
                                  int timeout_ms = 60000);
