#include "office/zip_package.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

struct ZipPackage::Impl {
    zip_t* archive = nullptr;
    QStringList names;
    ~Impl() {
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
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        names << (name ? QString::fromUtf8(name) : QString());
    }
    return true;
}
}  // namespace

ZipPackage::ZipPackage() : d(std::make_unique<Impl>()) {}
ZipPackage::~ZipPackage() = default;

bool ZipPackage::open(const QString& path, QString* error) {
    QFileInfo info(path);
    if (!info.isFile()) {
        if (error) *error = QStringLiteral("文件不存在：") + path;
        return false;
    }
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
    zip_source_t* source =
        zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &zerror);
    if (source) d->archive = zip_open_from_source(source, ZIP_RDONLY, &zerror);
    if (!d->archive) {
        if (error)
            *error = QStringLiteral("不是有效的zip文件：") +
                     QString::fromUtf8(zip_error_strerror(&zerror));
        if (source) zip_source_free(source);
        zip_error_fini(&zerror);
        return false;
    }
    zip_error_fini(&zerror);
    return load_names(d->archive, d->names, error);
}

bool ZipPackage::has(const QString& name) const {
    return d->names.contains(name);
}
QStringList ZipPackage::names() const {
    return d->names;
}

std::optional<QByteArray> ZipPackage::read(const QString& name, QString* error,
                                           qint64 max_bytes) const {
    if (!d->archive) {
        if (error) *error = QStringLiteral("文件未打开");
        return std::nullopt;
    }
    const zip_int64_t index = zip_name_locate(d->archive, name.toUtf8().constData(), 0);
    if (index < 0) {
        if (error) *error = QStringLiteral("缺少部件 ") + name;
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(d->archive, zip_uint64_t(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        if (error) *error = QStringLiteral("部件已加密：") + name;
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(d->archive, zip_uint64_t(index), 0);
    if (!file) {
        if (error)
            *error = QStringLiteral("无法读取部件 ") + name + QStringLiteral("：") +
                     QString::fromUtf8(zip_strerror(d->archive));
        return std::nullopt;
    }
    QByteArray out;
    // The size in the directory may lie; read in blocks and stop at the cap whatever it says.
    if ((st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(max_bytes))
        out.reserve(qsizetype(st.size));
    char block[65536];
    while (true) {
        const zip_int64_t n = zip_fread(file, block, sizeof block);
        if (n < 0) {
            if (error)
                *error = QStringLiteral("部件 ") + name + QStringLiteral(" 已损坏：") +
                         QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() + n > max_bytes) {
            if (error)
                *error = QStringLiteral("部件 ") + name +
                         QStringLiteral(" 解压后超过 %1 MB 上限").arg(max_bytes / 1024 / 1024);
            zip_fclose(file);
            return std::nullopt;
        }
        out.append(block, qsizetype(n));
    }
    zip_fclose(file);
    return out;
}

namespace {
// The temporary file beside the target that a package is written to before it replaces it.
QString temporary_beside(const QString& target_path) {
    const QFileInfo target(target_path);
    QDir().mkpath(target.absolutePath());
    return target.absolutePath() + QStringLiteral("/.~") + target.fileName() +
           QStringLiteral(".part");
}

// Adds (or overwrites) the parts, closes the archive written at `temp` and moves it over the
// target; on any failure the archive is discarded and the target left as it was.
bool add_parts_and_finish(zip_t* archive, const QList<QPair<QString, QByteArray>>& parts,
                          const QString& temp, const QString& target_path, QString* error) {
    for (const auto& [name, bytes] : parts) {
        // libzip keeps the buffer until zip_close; the list outlives that call.
        zip_source_t* source =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source,
                                    ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (error)
                *error =
                    QStringLiteral("写入部件失败：") + QString::fromUtf8(zip_strerror(archive));
            if (source) zip_source_free(source);
            zip_discard(archive);
            QFile::remove(temp);
            return false;
        }
    }
    if (zip_close(archive) != 0) {
        if (error) *error = QStringLiteral("保存失败：") + QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        QFile::remove(temp);
        return false;
    }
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
    QFile::remove(temp);
    if (!QFile::copy(source_path, temp)) {
        if (error) *error = QStringLiteral("无法写入 ") + target_path;
        return false;
    }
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

QString package_resolve(const QString& base_part, const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return QDir::cleanPath(target.mid(1));
    const int slash = base_part.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : base_part.left(slash + 1);
    QString path = QDir::cleanPath(folder + target);
    while (path.startsWith(QStringLiteral("../"))) path = path.mid(3);
    return path;
}

QString package_rels_of(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}
