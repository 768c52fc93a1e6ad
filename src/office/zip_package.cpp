/*
 * Reads and writes zip packages through libzip. ZipPackage opens an archive from a path or an
 * in-memory buffer and caches the entry names once. ZipPartReader finds a part, refuses encrypted
 * ones and streams the part while counting its bytes against a cap; ZipPackage::read() is built on
 * it. The writers build the archive in a hidden file beside the target, add parts, close it, then
 * rename it over the target, removing the temporary file on any failure. package_resolve and
 * package_rels_of compute part names inside a package.
 */
#include "office/zip_package.h"

#include "office/input_file.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

struct ZipPackage::Impl {
    zip_t* archive = nullptr;
    QStringList names;
    ~Impl() {
        // zip_discard releases the archive without writing anything back.
        if (archive) zip_discard(archive);
    }
};

namespace {
QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

bool load_names(zip_t* archive, QStringList& names, QString* error) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names are read by index. An entry without a name becomes an empty string, so each
        // position still matches its entry index.
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        names << (name ? QString::fromUtf8(name) : QString());
    }
    return true;
}
}  // namespace

ZipPackage::ZipPackage() : d(std::make_unique<Impl>()) {}
ZipPackage::~ZipPackage() = default;

bool ZipPackage::open(const QString& path, QString* error) {
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    const QFileInfo info(path);
    // An empty file is rejected before libzip sees it. libzip's "not a zip" code gets its own
    // message below.
    if (info.size() == 0) {
        if (error) *error = QStringLiteral("文件为空");
        return false;
    }
    int code = 0;
    d->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!d->archive) {
        if (error)
            *error = code == ZIP_ER_NOZIP
                         ? QStringLiteral("不是有效的zip文件（文件可能已加密或损坏）")
                         : QStringLiteral("无法打开文件：") + zip_error_text(code);
        return false;
    }
    return load_names(d->archive, d->names, error);
}

bool ZipPackage::open_bytes(const QByteArray& data, QString* error) {
    if (data.isEmpty()) {
        if (error) *error = QStringLiteral("文件为空");
        return false;
    }
    zip_error_t zerror;
    zip_error_init(&zerror);
    // With freep 0 libzip does not own the bytes, which is why the data must outlive the package.
    zip_source_t* source =
        zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &zerror);
    if (source) d->archive = zip_open_from_source(source, ZIP_RDONLY, &zerror);
    if (!d->archive) {
        if (error)
            *error = QStringLiteral("不是有效的zip文件：") +
                     QString::fromUtf8(zip_error_strerror(&zerror));
        // A source that zip_open_from_source did not accept still belongs to the caller, so it is
        // freed here. On success the archive owns it.
        if (source) zip_source_free(source);
        zip_error_fini(&zerror);
        return false;
    }
    zip_error_fini(&zerror);
    return load_names(d->archive, d->names, error);
}

bool ZipPackage::has(const QString& name) const {
    // Exact, case-sensitive match against the names cached when the package was opened.
    return d->names.contains(name);
}
QStringList ZipPackage::names() const {
    return d->names;
}

std::optional<QByteArray> ZipPackage::read(const QString& name, QString* error,
                                           qint64 max_bytes) const {
    ZipPartReader part;
    if (!part.open(*this, name, error, max_bytes)) return std::nullopt;
    QByteArray out;
    // Reserves only a declared size that the reader accepted, meaning one within the cap. The loop
    // then grows the result in 64 KiB chunks, and the reader enforces the cap.
    if (part.declared_size() >= 0) out.reserve(qsizetype(part.declared_size()));
    char buffer[65536];
    while (true) {
        const qint64 n = part.read(buffer, sizeof buffer, error);
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buffer, qsizetype(n));
    }
}

// ---- a part read piece by piece ----

ZipPartReader::ZipPartReader() = default;

ZipPartReader::~ZipPartReader() {
    if (m_file) zip_fclose(m_file);
}

bool ZipPartReader::open(const ZipPackage& package, const QString& name, QString* error,
                         qint64 max_bytes) {
    zip_t* archive = package.d->archive;
    if (!archive) {
        if (error) *error = QStringLiteral("文件未打开");
        return false;
    }
    // The lookup uses the name's UTF-8 bytes.
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    if (index < 0) {
        if (error) *error = QStringLiteral("缺少部件 ") + name;
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    const bool stat_ok = zip_stat_index(archive, zip_uint64_t(index), 0, &st) == 0;
    // Encryption is refused only when the stat reports a method. Otherwise the open or the reads
    // fail later.
    if (stat_ok && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        if (error) *error = QStringLiteral("部件已加密：") + name;
        return false;
    }
    m_file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!m_file) {
        if (error)
            *error = QStringLiteral("无法读取部件 ") + name + QStringLiteral("：") +
                     QString::fromUtf8(zip_strerror(archive));
        return false;
    }
    m_name = name;
    m_max = max_bytes;
    // With the default cap of 256 MiB, a directory size of 300 MiB gives -1. read() then does not
    // reserve 300 MiB from an unchecked number.
    m_declared = stat_ok && (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(max_bytes)
                     ? qint64(st.size)
                     : -1;
    return true;
}

qint64 ZipPartReader::read(char* into, qint64 capacity, QString* error) {
    // The size in the directory may lie: the cap holds whatever it says.
    const zip_int64_t n = zip_fread(m_file, into, zip_uint64_t(capacity));
    if (n < 0) {
        if (error)
            *error = QStringLiteral("部件 ") + m_name + QStringLiteral(" 已损坏：") +
                     QString::fromUtf8(zip_file_strerror(m_file));
        return -1;
    }
    // The byte count, not the directory, enforces the cap. With 256 MiB minus 10 bytes already
    // read, a 64 KiB chunk fails and m_total stays unchanged. The message gives the cap in MB.
    if (m_total + n > m_max) {
        if (error)
            *error = QStringLiteral("部件 ") + m_name +
                     QStringLiteral(" 解压后超过 %1 MB 上限").arg(m_max / 1024 / 1024);
        return -1;
    }
    m_total += n;
    return qint64(n);
}

namespace {
// The temporary file beside the target that a package is written to before it replaces it.
QString temporary_beside(const QString& target_path) {
    const QFileInfo target(target_path);
    // Creates the target's folder if needed. For example, "out/book.xlsx" gives
    // "out/.~book.xlsx.part".
    QDir().mkpath(target.absolutePath());
    return target.absolutePath() + QStringLiteral("/.~") + target.fileName() +
           QStringLiteral(".part");
}

// Adds (or overwrites) the parts, closes the archive written at `temp` and moves it over the
// target; on any failure the archive is discarded and the target left as it was.
bool add_parts_and_finish(zip_t* archive, const QList<QPair<QString, QByteArray>>& parts,
                          const QString& temp, const QString& target_path, QString* error) {
    // ZIP_FL_OVERWRITE lets a listed part replace a copied part of the same name, and adds it when
    // no such part exists.
    for (const auto& [name, bytes] : parts) {
        // libzip keeps the buffer until zip_close; the list outlives that call.
        zip_source_t* source =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source,
                                    ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (error)
                *error =
                    QStringLiteral("写入部件失败：") + QString::fromUtf8(zip_strerror(archive));
            // A source that zip_file_add did not take is still the caller's to free.
            if (source) zip_source_free(source);
            zip_discard(archive);
            QFile::remove(temp);
            return false;
        }
    }
    // The parts are compressed and the file is written here, not when they are added.
    if (zip_close(archive) != 0) {
        if (error) *error = QStringLiteral("保存失败：") + QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        QFile::remove(temp);
        return false;
    }
    // QFile::rename does not replace an existing file, so the target is removed first.
    QFile::remove(target_path);
    if (!QFile::rename(temp, target_path)) {
        if (error) *error = QStringLiteral("无法写入 ") + target_path;
        QFile::remove(temp);
        return false;
    }
    return true;
}
}  // namespace

bool write_package_copy(const QString& source_path, const QString& target_path,
                        const QList<QPair<QString, QByteArray>>& replaced, QString* error,
                        const QStringList& removed) {
    const QString temp = temporary_beside(target_path);
    // Clears a temporary file left by an earlier run, because QFile::copy will not overwrite one.
    QFile::remove(temp);
    if (!QFile::copy(source_path, temp)) {
        if (error) *error = QStringLiteral("无法写入 ") + target_path;
        return false;
    }
    // The copy keeps the source's permissions. A read-only source would otherwise leave a
    // temporary file that libzip cannot rewrite.
    QFile::setPermissions(
        temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(temp).constData(), 0, &code);
    if (!archive) {
        if (error) *error = QStringLiteral("无法打开模板：") + zip_error_text(code);
        QFile::remove(temp);
        return false;
    }
    for (const QString& name : removed) {
        const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
        // Names that are not in the package are skipped without error.
        if (index >= 0) zip_delete(archive, zip_uint64_t(index));
    }
    return add_parts_and_finish(archive, replaced, temp, target_path, error);
}

bool write_new_package(const QString& target_path, const QList<QPair<QString, QByteArray>>& parts,
                       QString* error) {
    const QString temp = temporary_beside(target_path);
    QFile::remove(temp);
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        if (error)
            *error = QStringLiteral("无法写入 ") + target_path + QStringLiteral("：") +
                     zip_error_text(code);
        return false;
    }
    return add_parts_and_finish(archive, parts, temp, target_path, error);
}

// A leading '/' makes the target relative to the package root. Otherwise it is resolved against
// the base part's folder. For example, "xl/workbook.xml" with "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml". A path climbing above the root is clamped: "../../a.xml" from
// "xl/x.xml" becomes "../a.xml", then "a.xml".
QString package_resolve(const QString& base_part, const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return QDir::cleanPath(target.mid(1));
    const int slash = base_part.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : base_part.left(slash + 1);
    QString path = QDir::cleanPath(folder + target);
    while (path.startsWith(QStringLiteral("../"))) path = path.mid(3);
    return path;
}

// Inserts "_rels/" before the file name. "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and
// a name with no slash, such as "doc.xml", gives "_rels/doc.xml.rels".
QString package_rels_of(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}
