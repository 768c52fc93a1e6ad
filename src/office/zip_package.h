#pragma once
// A zip package (xlsx, docx) opened for reading. Parts are read whole into memory with a cap on
// their uncompressed size, so a crafted archive cannot exhaust memory.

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
