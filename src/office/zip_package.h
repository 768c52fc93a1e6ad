#pragma once
// A zip package (xlsx, docx) opened for reading. Parts are read whole into memory with a cap on
// their uncompressed size, so a crafted archive cannot exhaust memory.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ZipPackage {
public:
    // Largest uncompressed part we read (a 100 000-row sheet is about 40 MB).
    static constexpr qint64 MAX_PART_BYTES = 256LL * 1024 * 1024;

    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool open(const QString& path, QString* error);
    // The same from bytes in memory (the data must outlive the package).
    bool open_bytes(const QByteArray& data, QString* error);

    bool has(const QString& name) const;
    QStringList names() const;
    // The part's bytes; nullopt with an error text when it is missing, too large or broken.
    std::optional<QByteArray> read(const QString& name, QString* error,
                                   qint64 max_bytes = MAX_PART_BYTES) const;
    // The same, block by block: `start` gets the size the directory gives (-1 when it gives
    // none), `block` each piece in order and may stop the reading by returning false.
    bool read_blocks(const QString& name, QString* error, qint64 max_bytes,
                     const std::function<void(qint64 declared_size)>& start,
                     const std::function<bool(const char* data, qint64 size)>& block) const;

private:
    friend class ZipPartStream;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One part read on a thread of its own, through a second handle on the same file or bytes, so
// that the caller can work on its first bytes (or on something else) while the rest inflates.
// The package must outlive the stream.
class ZipPartStream {
public:
    ZipPartStream(const ZipPackage& package, const QString& name,
                  qint64 max_bytes = ZipPackage::MAX_PART_BYTES);
    ~ZipPartStream();  // stops the reading and waits for its thread
    ZipPartStream(const ZipPartStream&) = delete;
    ZipPartStream& operator=(const ZipPartStream&) = delete;

    // Waits until more than `have` bytes are there or the reading has ended; gives how many
    // bytes data() holds now and whether the reading has ended.
    qint64 wait_beyond(qint64 have, bool* ended);
    // Stays valid and unmoved for the stream's life (null before the first wait).
    const char* data() const;
    // Once ended: true when data() holds the whole part; false when the reading failed or the
    // part outgrew the size its directory entry gave (result() then has it all).
    bool whole_in_data() const;
    // Waits for the end: the part, or nullopt with the error, exactly as ZipPackage::read.
    std::optional<QByteArray> result(QString* error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes a copy of a package with some parts replaced or added: every other part keeps its
// stored (compressed) bytes unchanged. Written to a temporary file beside the target and renamed.
bool write_package_copy(const QString& source_path, const QString& target_path,
                        const QList<QPair<QString, QByteArray>>& replaced, QString* error,
                        const QStringList& removed = {});

// Writes a new package from its parts (in the given order), compressed.
bool write_new_package(const QString& target_path, const QList<QPair<QString, QByteArray>>& parts,
                       QString* error);

// Path helpers for part names inside a package.
QString package_resolve(const QString& base_part, const QString& target);
QString package_rels_of(const QString& part);
