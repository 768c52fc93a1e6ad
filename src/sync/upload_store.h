#pragma once
// POST /api/upload: a file from the mobile app, as multipart form data or as JSON with Base64
// data, stored under a fresh name in custom_form_files. The client's name gives only the
// extension; a stored file is never replaced.
#include <QString>
#include <string>

struct UploadResult {
    int status = 200;
    std::string json_text;
};

UploadResult store_upload(const QString& program_dir, const std::string& content_type,
                          const std::string& body, const std::string& content_length);

// Creates "<seconds>_<1000..9999><ext>" in FOLDER without replacing an existing file and
// writes BYTES to it. Returns the stored name, or an empty name with ERROR set.
QString write_new_upload(const QString& folder, const QString& extension, const std::string& bytes,
                         QString* error);
