#pragma once
// POST /api/upload: a file from the mobile app, as multipart form data or as JSON with Base64
// data, stored under a fresh name in custom_form_files. The client's name gives only the
// extension; a stored file is never replaced. The body arrives in a file (the server streams
// it there), so a video is never held in memory.
#include <QString>
#include <string>
#include <string_view>

// Stores the file in BODY_FILE in FILES_DIR and returns the JSON answer. Throws SyncError.
std::string store_upload(const QString& files_dir, const std::string& content_type,
                         const QString& body_file, const std::string& content_length);

// Creates "<seconds>_<1000..9999><ext>" in FOLDER without replacing an existing file and
// writes BYTES to it. Returns the stored name, or an empty name with ERROR set.
QString write_new_upload(const QString& folder, const QString& extension,
                         std::string_view bytes, QString* error);
