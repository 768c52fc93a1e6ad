#pragma once
// A zip package (xlsx, docx) opened for reading. Parts are read whole into memory, or piece by
// piece, with a cap on their uncompressed size, so a crafted archive cannot exhaust memory.

#include <QByteArray>
#include <QString>
#include <QStringList>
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

private:
    friend class ZipPartReader;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One part read piece by piece, for parts too large to hold whole (worksheets). The package
// must outlive the reader.
class ZipPartReader {
public:
    ZipPartReader();
    ~ZipPartReader();
    ZipPartReader(const ZipPartReader&) = delete;
    ZipPartReader& operator=(const ZipPartReader&) = delete;

    // False with an error text when the part is missing, encrypted or cannot be opened.
    bool open(const ZipPackage& package, const QString& name, QString* error,
              qint64 max_bytes = ZipPackage::MAX_PART_BYTES);
    // The size the directory gives, -1 when it gives none (or more than the cap). It may lie.
    qint64 declared_size() const { return m_declared; }
    // Up to `capacity` next bytes into `into`: their count, 0 at the end, -1 with an error text
    // when the part is broken or grows past the cap.
    qint64 read(char* into, qint64 capacity, QString* error);

private:
    struct zip_file* m_file = nullptr;
    QString m_name;
    qint64 m_declared = -1;
    qint64 m_total = 0;
    qint64 m_max = 0;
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
