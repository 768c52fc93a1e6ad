#include "office/zip_package.h"

#include "office/input_file.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

struct ZipPackage::Impl {
    zip_t* archive = nullptr;
    QStringList names;
    // Where the package came from, for a second handle on another thread.
    QString path;
    const QByteArray* bytes = nullptr;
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
    if (const QString problem = input_file_problem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    const QFileInfo info(path);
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
    d->path = path;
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
    d->bytes = &data;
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
    QByteArray out;
    const bool ok = read_blocks(
        name, error, max_bytes,
        [&out, max_bytes](qint64 declared) {
            if (declared >= 0 && declared <= max_bytes) out.reserve(qsizetype(declared));
        },
        [&out](const char* data, qint64 size) {
            out.append(data, qsizetype(size));
            return true;
        });
    if (!ok) return std::nullopt;
    return out;
}

bool ZipPackage::read_blocks(const QString& name, QString* error, qint64 max_bytes,
                             const std::function<void(qint64)>& start,
                             const std::function<bool(const char*, qint64)>& block) const {
    if (!d->archive) {
        if (error) *error = QStringLiteral("文件未打开");
        return false;
    }
    const zip_int64_t index = zip_name_locate(d->archive, name.toUtf8().constData(), 0);
    if (index < 0) {
        if (error) *error = QStringLiteral("缺少部件 ") + name;
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    const bool stat_ok = zip_stat_index(d->archive, zip_uint64_t(index), 0, &st) == 0;
    if (stat_ok && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        if (error) *error = QStringLiteral("部件已加密：") + name;
        return false;
    }
    zip_file_t* file = zip_fopen_index(d->archive, zip_uint64_t(index), 0);
    if (!file) {
        if (error)
            *error = QStringLiteral("无法读取部件 ") + name + QStringLiteral("：") +
                     QString::fromUtf8(zip_strerror(d->archive));
        return false;
    }
    start(stat_ok && (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(max_bytes)
              ? qint64(st.size)
              : -1);
    // The size in the directory may lie; read in blocks and stop at the cap whatever it says.
    qint64 total = 0;
    char buffer[65536];
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            if (error)
                *error = QStringLiteral("部件 ") + name + QStringLiteral(" 已损坏：") +
                         QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            return false;
        }
        if (n == 0) break;
        if (total + n > max_bytes) {
            if (error)
                *error = QStringLiteral("部件 ") + name +
                         QStringLiteral(" 解压后超过 %1 MB 上限").arg(max_bytes / 1024 / 1024);
            zip_fclose(file);
            return false;
        }
        total += n;
        if (!block(buffer, qint64(n))) {
            zip_fclose(file);
            return false;
        }
    }
    zip_fclose(file);
    return true;
}

// ---- a part read on a thread of its own ----

struct ZipPartStream::Impl {
    ZipPackage second;  // libzip handles are not shared between threads
    QByteArray fixed;   // sized once from the directory entry: never moves while it fills
    QByteArray whole;   // the part when it outgrew `fixed`
    bool outgrown = false;
    bool ok = false;
    QString error;
    std::atomic<qint64> ready{0};
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;

    void notify() {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
};

ZipPartStream::ZipPartStream(const ZipPackage& package, const QString& name, qint64 max_bytes)
    : d(std::make_unique<Impl>()) {
    const QString path = package.d->path;
    const QByteArray* bytes = package.d->bytes;
    Impl* s = d.get();
    const auto read = [s, path, bytes, name, max_bytes] {
        bool opened;
        if (bytes)
            opened = s->second.open_bytes(*bytes, &s->error);
        else
            opened = s->second.open(path, &s->error);
        if (opened) {
            s->ok = s->second.read_blocks(
                name, &s->error, max_bytes,
                [s](qint64 declared) {
                    if (declared > 0) s->fixed = QByteArray(qsizetype(declared), Qt::Uninitialized);
                    s->started = true;
                    s->notify();
                },
                [s](const char* data, qint64 size) {
                    if (s->stop) return false;
                    const qint64 at = s->ready.load(std::memory_order_relaxed);
                    if (!s->outgrown && at + size <= s->fixed.size()) {
                        std::memcpy(s->fixed.data() + at, data, size_t(size));
                        s->ready.store(at + size, std::memory_order_release);
                        s->notify();
                        return true;
                    }
                    if (!s->outgrown) {
                        s->outgrown = true;
                        s->whole = s->fixed.left(qsizetype(at));
                    }
                    s->whole.append(data, qsizetype(size));
                    return true;
                });
        }
        s->started = true;
        s->ended = true;
        s->notify();
    };
    try {
        s->thread = std::thread(read);
    } catch (const std::system_error&) {
        read();  // no thread to be had: read it all now
    }
}

ZipPartStream::~ZipPartStream() {
    d->stop = true;
    if (d->thread.joinable()) d->thread.join();
}

qint64 ZipPartStream::wait_beyond(qint64 have, bool* ended) {
    std::unique_lock<std::mutex> lock(d->mutex);
    d->changed.wait(lock, [&] {
        return d->ended || (d->started && d->ready.load(std::memory_order_acquire) > have);
    });
    *ended = d->ended;
    return d->ready.load(std::memory_order_acquire);
}

const char* ZipPartStream::data() const {
    return d->started ? d->fixed.constData() : nullptr;
}

bool ZipPartStream::whole_in_data() const {
    return d->ended && d->ok && !d->outgrown;
}

std::optional<QByteArray> ZipPartStream::result(QString* error) {
    if (d->thread.joinable()) d->thread.join();
    if (!d->ok) {
        if (error) *error = d->error;
        return std::nullopt;
    }
    if (d->outgrown) return d->whole;
    return d->fixed.left(qsizetype(d->ready.load()));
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
