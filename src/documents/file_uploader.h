#pragma once
// The text of a document uploaded in the chat: what the clerk sees as the uploaded content and
// what the knowledge base is offered. A reader that fails does not fail the upload: its note
// becomes the text, so the clerk learns why nothing useful came out.

#include <QString>

struct UploadedText {
    QString text;   // set when error is empty
    QString error;  // the message for the clerk; empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

class FileUploader {
public:
    static constexpr qint64 MAX_FILE_BYTES = 10485760;  // 10 MB
    static constexpr int MAX_TEXT_CHARS = 10000;

    // txt, md, csv (UTF-8 or GB18030), pdf, doc (through its converted copy), docx, xls, xlsx.
    static UploadedText read_file(const QString& path);
};
