#pragma once
// The office folder: the one local folder the office names as its working folder
// (sys_config "office_folder_path"), its file count and size, and the search by file name.
// The walks run on a worker thread and can be cancelled between two directory entries.

#include <QDateTime>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <optional>

inline const QString OFFICE_FOLDER_KEY = QStringLiteral("office_folder_path");
// A search lists at most this many files.
constexpr int OFFICE_SEARCH_LIMIT = 500;

// "512 B", "1.5 KB", "2.0 MB", "1.25 GB".
QString format_file_size(qint64 bytes);

// The stored folder; empty when none is set.
QString office_folder_path();
bool set_office_folder_path(const QString& path);

struct OfficeFolderStats {
    bool ok = false;  // false when the folder could not be read (or the walk was cancelled)
    qint64 files = 0;
    qint64 bytes = 0;
};
// Counts every file below `root` and adds up their sizes; a file whose size cannot be read is
// skipped. Symbolic links to folders are not followed (no loops).
OfficeFolderStats count_office_folder(const QString& root, const std::atomic_bool& cancel);

struct FileMatch {
    QString name;
    QString path;
    QString size_text;  // "未知" when unreadable
    QString time_text;  // "yyyy-MM-dd HH:mm", or "未知"
};

struct OfficeSearchOutcome {
    bool ok = false;
    bool cancelled = false;
    QString error;  // when not ok and not cancelled
    int found = 0;  // rows delivered (at most OFFICE_SEARCH_LIMIT)
};

// The keyword as it is compared: trimmed and lower-cased; empty means no search.
QString normalize_search_keyword(const QString& keyword);

// Every file below `root` whose lower-cased name contains `keyword` (already normalised), in
// walk order (a folder's files, then its sub-folders one by one), up to OFFICE_SEARCH_LIMIT.
// Matches reach `deliver` in batches as they are found. Folder names are not matched;
// unreadable or vanished sub-folders are passed over; symbolic links to folders are not
// followed. A root that cannot be read is an error.
OfficeSearchOutcome search_office_files(const QString& root, const QString& keyword,
                                        const std::atomic_bool& cancel,
                                        const std::function<void(QVector<FileMatch>)>& deliver);

// The size and time texts of one file ("未知" for both when it cannot be read).
FileMatch describe_file(const QString& path);
