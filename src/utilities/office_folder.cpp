/*
 * Walks a folder tree with POSIX directory calls on the calling thread, using an explicit stack
 * rather than recursion, and hands each file's path and bare name to a callback that can stop the
 * walk. Counting adds up the stat sizes of the files. Searching matches names with NameMatcher,
 * builds a FileMatch per hit and passes them to the caller in time-based batches, stopping at
 * OFFICE_SEARCH_LIMIT. Both read a shared atomic flag so another thread can cancel them, and both
 * turn the Qt path into local 8-bit bytes with QFile::encodeName.
 */
#include "utilities/office_folder.h"

#include "core/config_store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {
// Closes a directory stream on every way out.
struct DirStream {
    explicit DirStream(const std::string& path) : dir(::opendir(path.c_str())) {}
    ~DirStream() {
        if (dir) ::closedir(dir);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* dir;
};

bool is_dot(const char* name) {
    // Skips only the names "." and ".."; other names that start with a dot, such as hidden files,
    // pass through.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

enum class EntryKind { File, Folder, Skip };

// A symbolic link counts as what it points to, except that a link to a folder is never
// entered; a dangling link is still a file name.
EntryKind link_kind(const std::string& path) {
    struct stat st {};
    // stat follows the link, so a link to a folder becomes Skip. A link to a file, or a link whose
    // target cannot be stat'ed, counts as a file.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EntryKind::Skip;
    return EntryKind::File;
}

// What a directory entry is for the walk.
EntryKind kind_of(const dirent* entry, const std::string& path) {
    // d_type saves a stat per entry. File systems that do not fill it in report DT_UNKNOWN, which
    // falls back to lstat so that a link is not mistaken for its target.
    switch (entry->d_type) {
        case DT_REG:
            return EntryKind::File;
        case DT_DIR:
            return EntryKind::Folder;
        case DT_LNK:
            return link_kind(path);
        case DT_UNKNOWN: {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) return EntryKind::Skip;
            if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
            return S_ISLNK(st.st_mode) ? link_kind(path) : EntryKind::File;
        }
        // Other types, such as pipes, sockets and devices, are listed as files.
        default:
            return EntryKind::File;
    }
}

QString error_text(const std::string& path, int error) {
    return QStringLiteral("无法读取文件夹 ") + QString::fromStdString(path) + QStringLiteral("：") +
           QString::fromLocal8Bit(std::strerror(error));
}

// Walks the tree below `root` in the order of a top-down walk: a folder's files, then each of
// its sub-folders in turn. `on_file(path, name)` returns false to stop. Returns the error of an
// unreadable root; sub-folders that cannot be read are passed over.
template <class OnFile>
std::optional<QString> walk(const std::string& root, const std::atomic_bool& cancel,
                            OnFile&& on_file) {
    // pending works as a stack: the last folder pushed is read next, which makes the walk
    // depth-first.
    std::vector<std::string> pending{root};
    bool first = true;
    while (!pending.empty() && !cancel.load(std::memory_order_relaxed)) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        DirStream stream(folder);
        if (!stream.dir) {
            // Only the root's failure is reported, using the errno that opendir left; later
            // folders that cannot be opened are skipped.
            if (first) return error_text(folder, errno);
            continue;
        }
        first = false;
        std::vector<std::string> sub_folders;
        // One path buffer serves each folder: every entry truncates it back to the folder prefix
        // and appends its own name.
        std::string path = folder;
        if (path.empty() || path.back() != '/') path += '/';
        const std::size_t base = path.size();
        while (const dirent* entry = ::readdir(stream.dir)) {
            // Cancellation and an early stop both return nullopt, the same as success, so callers
            // read the flag themselves to tell them apart.
            if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
            if (is_dot(entry->d_name)) continue;
            path.resize(base);
            path += entry->d_name;
            switch (kind_of(entry, path)) {
                case EntryKind::Folder:
                    sub_folders.push_back(path);
                    break;
                case EntryKind::File:
                    if (!on_file(path, std::string_view(entry->d_name))) return std::nullopt;
                    break;
                case EntryKind::Skip:
                    break;
            }
        }
        // Pushing sub-folders in reverse puts the first one read on top. Example: sub-folders read
        // as x, y, z are pushed as z, y, x, so x is walked next, with all of its own sub-folders,
        // before y.
        pending.insert(pending.end(), std::make_move_iterator(sub_folders.rbegin()),
                       std::make_move_iterator(sub_folders.rend()));
    }
    return std::nullopt;
}

bool is_ascii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Case-insensitive containment of a lower-cased keyword. ASCII names are compared byte by
// byte; other names go through Qt's Unicode lower-casing.
class NameMatcher {
public:
    explicit NameMatcher(const QString& keyword)
        : m_keyword(keyword), m_utf8(keyword.toStdString()), m_ascii(is_ascii(m_utf8)) {}

    bool matches(std::string_view name) {
        if (is_ascii(name)) {
            // A keyword that holds any non-ASCII character can never occur inside an all-ASCII
            // name.
            if (!m_ascii) return false;  // lower-casing keeps ASCII text ASCII
            // m_lowered is reused between calls so each name needs no new allocation, and only A
            // to Z are folded. Example: "Report.DOCX" becomes "report.docx", which contains
            // "docx".
            m_lowered.assign(name);
            for (char& c : m_lowered)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            return m_lowered.find(m_utf8) != std::string::npos;
        }
        // A non-ASCII name, whatever the keyword, is decoded as UTF-8 and lower-cased by Qt.
        return QString::fromUtf8(name.data(), qsizetype(name.size())).toLower().contains(m_keyword);
    }

private:
    QString m_keyword;
    std::string m_utf8;
    bool m_ascii;
    std::string m_lowered;
};
}  // namespace

QString format_file_size(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString office_folder_path() {
    // Surrounding spaces in the stored value are dropped, so a blank setting reads as empty.
    return get_sys_config(OFFICE_FOLDER_KEY, QString()).value_or(QString()).trimmed();
}

bool set_office_folder_path(const QString& path) {
    return set_sys_config(OFFICE_FOLDER_KEY, path);
}

OfficeFolderStats count_office_folder(const QString& root, const std::atomic_bool& cancel) {
    OfficeFolderStats stats;
    const auto error = walk(QFile::encodeName(root).toStdString(), cancel,
                            [&](const std::string& path, std::string_view) {
                                struct stat st {};
                                // stat follows links, so a link to a file adds its target's size;
                                // an entry that cannot be stat'ed is not counted at all.
                                if (::stat(path.c_str(), &st) == 0) {
                                    ++stats.files;
                                    stats.bytes += st.st_size;
                                }
                                return true;
                            });
    // A cancelled walk also returns no error, so the flag is read again here to keep a partial
    // count from being reported as ok.
    stats.ok = !error && !cancel.load();
    return stats;
}

QString normalize_search_keyword(const QString& keyword) {
    return keyword.trimmed().toLower();
}

FileMatch describe_file(const QString& path) {
    FileMatch match;
    match.path = path;
    // The name is the text after the last slash, so the path is expected to use '/' separators.
    match.name = path.section(QLatin1Char('/'), -1);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        match.size_text = format_file_size(st.st_size);
        match.time_text =
            QDateTime::fromSecsSinceEpoch(st.st_mtime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    } else {
        match.size_text = match.time_text = QStringLiteral("未知");
    }
    return match;
}

OfficeSearchOutcome search_office_files(const QString& root, const QString& keyword,
                                        const std::atomic_bool& cancel,
                                        const std::function<void(QVector<FileMatch>)>& deliver) {
    OfficeSearchOutcome outcome;
    NameMatcher matcher(keyword);
    QVector<FileMatch> batch;
    QElapsedTimer since_delivery;
    since_delivery.start();
    // Moves the batch out to the caller, starts a fresh batch and restarts the delivery clock.
    const auto flush = [&] {
        if (batch.isEmpty()) return;
        deliver(std::move(batch));
        batch = {};
        since_delivery.restart();
    };
    const auto error = walk(QFile::encodeName(root).toStdString(), cancel,
                            [&](const std::string& path, std::string_view name) {
                                if (!matcher.matches(name)) return true;
                                batch << describe_file(QFile::decodeName(path.c_str()));
                                ++outcome.found;
                                // Results reach the page a few times a second, not per file.
                                if (since_delivery.elapsed() >= 100) flush();
                                // Returning false once found reaches the limit stops the walk. The
                                // clock is checked only when a match is found, so a batch may wait
                                // for the next match or for the end of the walk.
                                return outcome.found < OFFICE_SEARCH_LIMIT;
                            });
    // Cancellation is checked first and drops the unsent batch. A walk that stopped at the limit
    // is not cancelled and ends ok.
    if (cancel.load()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (error) {
        outcome.error = *error;
        return outcome;
    }
    // The last flush sends whatever matched since the previous delivery.
    flush();
    outcome.ok = true;
    return outcome;
}
