#pragma once
// Copies of attached photos and videos in the custom-form files folder
// (get_custom_form_files_dir), the folder the sync server also serves on the network.
#include <QString>

// Image and video extensions the forms take (lower case, with the dot).
bool is_form_media_file(const QString& path);

struct FormFileCopy {
    QString reference;  // "custom_form_files/<name>", empty on failure
    QString error;
};
// Copies SOURCE (with its times) into the folder as "<PREFIX>_<random 1000..9999><extension of
// SOURCE>", never replacing a file there; the copy is streamed, so a large video is never held
// in memory. PREFIX is "<seconds>_<field id>_<index>" for the fill dialog and
// "<seconds>_<field id>" for an import.
FormFileCopy copy_into_form_files(const QString& source, const QString& prefix);
// What an import may copy: an existing regular file (not a symbolic link) with an image or
// video extension. Anything else a cell names stays text, so a crafted sheet cannot publish
// other files through the sync server.
bool importable_form_file(const QString& path);
