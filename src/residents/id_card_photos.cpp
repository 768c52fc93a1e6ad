/*
 * Stores ID-card photos as files in a folder beside the database and records their file names in
 * id_card_photos, where the row with the highest id is the one that counts for a resident. Saving
 * copies the source under a fresh name, then in one transaction either updates that side's column
 * of the newest row or inserts a new row. Deleting removes the file and empties the column but
 * keeps the row. Reads go through load_id_card_photos, and id_card_photo_path turns a stored name
 * into a path only when the file still exists. Errors are printed and returned as empty or false
 * results instead of being thrown.
 */
#include "residents/id_card_photos.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Compared after lower-casing and adding a dot, so "Photo.PNG" matches ".png", while "scan.tiff"
// or a file without a suffix falls back to ".jpg".
const QStringList IMAGE_EXTENSIONS = {".jpg", ".jpeg", ".png", ".bmp", ".gif"};

QString side_name(IdCardSide side) {
    return side == IdCardSide::Front ? QStringLiteral("front") : QStringLiteral("back");
}

// These names are formatted into the SQL text, so only these two fixed columns can reach the
// queries.
QString side_column(IdCardSide side) {
    return side == IdCardSide::Front ? QStringLiteral("front_photo") : QStringLiteral("back_photo");
}

// Copies with the source's timestamps, as a backup copy would.
bool copy_keeping_times(const QString& source, const QString& target) {
    // QFile::copy does not overwrite an existing target, and the unique name from
    // id_card_photo_file_name keeps the target free.
    if (!QFile::copy(source, target)) return false;
    QFile copy(target);
    // Setting the times is best effort: when the copy cannot be opened or a time cannot be set,
    // the copy still counts as done.
    if (copy.open(QIODevice::ReadWrite)) {
        const QFileInfo info(source);
        copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
        copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    }
    return true;
}
}  // namespace

QString id_card_photo_dir() {
    // Built from the database file's folder, so the photos sit next to whichever database is open.
    // mkpath runs on every call and does nothing when the folder already exists.
    const QString dir = QFileInfo(DB_NAME()).absolutePath() + QStringLiteral("/id_cards");
    QDir().mkpath(dir);
    return dir;
}

QString id_card_photo_file_name(qint64 resident_id, IdCardSide side, const QString& source_path,
                                qint64 unix_seconds) {
    QString extension = QLatin1Char('.') + QFileInfo(source_path).suffix().toLower();
    if (!IMAGE_EXTENSIONS.contains(extension)) extension = QStringLiteral(".jpg");
    const QString stem =
        QStringLiteral("resident_%1_%2_%3").arg(resident_id).arg(side_name(side)).arg(unix_seconds);
    // Two uploads in one second must not overwrite the earlier file, which is kept by design.
    const QDir dir(id_card_photo_dir());
    QString name = stem + extension;
    // Example: with resident_7_front_100.jpg already taken, the loop tries
    // resident_7_front_100_2.jpg, then _3, and returns the first free name.
    for (int n = 2; dir.exists(name); ++n) name = stem + QStringLiteral("_%1").arg(n) + extension;
    return name;
}

// Only the row with the highest id is read. Older rows of the same resident are ignored here.
std::optional<IdCardPhotoRow> load_id_card_photos(SqliteConnection& conn, qint64 resident_id) {
    const auto row = conn.query_one(
        QStringLiteral("SELECT id, front_photo, back_photo, uploaded_at FROM id_card_photos "
                       "WHERE resident_id=? ORDER BY id DESC LIMIT 1"),
        {resident_id});
    if (!row) return std::nullopt;
    return IdCardPhotoRow{(*row)[0].toLongLong(), row->text(1), row->text(2), row->text(3)};
}

std::optional<IdCardPhotoRow> load_id_card_photos(qint64 resident_id) {
    // Opens its own connection. Any exception, including failing to open, is printed and returned
    // as no row, so callers cannot tell an error from a resident without photos.
    try {
        auto conn = open_db();
        return load_id_card_photos(*conn, resident_id);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("读取身份证照片失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QString id_card_photo_path(const IdCardPhotoRow& row, IdCardSide side) {
    const QString& name = row.file(side);
    if (name.isEmpty()) return QString();
    const QString path = id_card_photo_dir() + QLatin1Char('/') + name;
    // Empty both for an unset side and for a name whose file is no longer on disk.
    return QFileInfo(path).isFile() ? path : QString();
}

PhotoResult save_id_card_photo(qint64 resident_id, IdCardSide side, const QString& source_path) {
    try {
        // Checked first, so a missing source never produces a copied file or a database row.
        if (!QFileInfo(source_path).isFile())
            throw DbError(QStringLiteral("源文件不存在: ") + source_path);
        // One timestamp serves both the file name and uploaded_at.
        const QDateTime now = now_local();
        const QString name =
            id_card_photo_file_name(resident_id, side, source_path, now.toSecsSinceEpoch());
        const QString target = id_card_photo_dir() + QLatin1Char('/') + name;
        // The file is copied before the database write, so a row only ever names a file that was
        // written.
        if (!copy_keeping_times(source_path, target))
            throw DbError(QStringLiteral("复制失败: ") + target);
        auto conn = open_db();
        DbTransaction tx(*conn);
        // Uses the same newest-row rule as load_id_card_photos, inside the transaction, so the
        // update lands on the row that readers see.
        const QVariant existing = conn->scalar(
            QStringLiteral(
                "SELECT id FROM id_card_photos WHERE resident_id=? ORDER BY id DESC LIMIT 1"),
            {resident_id});
        const QString column = side_column(side);
        // A resident without a row gets a new row with only this side set. Otherwise only this
        // side's column and uploaded_at change, and the other side's file name stays.
        if (existing.isNull())
            conn->exec(QStringLiteral("INSERT INTO id_card_photos (resident_id, %1, uploaded_at) "
                                      "VALUES (?, ?, ?)")
                           .arg(column),
                       {resident_id, name, format_stamp(now)});
        else
            conn->exec(QStringLiteral("UPDATE id_card_photos SET %1=?, uploaded_at=? WHERE id=?")
                           .arg(column),
                       {name, format_stamp(now), existing});
        tx.commit();
        return {true, target};
    } catch (const std::exception& e) {
        console_print(QStringLiteral("保存身份证照片失败: ") + QString::fromUtf8(e.what()));
        // The default PhotoResult: ok is false and the path is empty.
        return {};
    }
}

// Works on the newest row. Returns false when the resident has no row or an exception occurs, and
// true even when the side was already empty or its file was already gone.
bool delete_id_card_photo(qint64 resident_id, IdCardSide side) {
    try {
        const auto row = load_id_card_photos(resident_id);
        if (!row) return false;
        const QString path = id_card_photo_path(*row, side);
        // The result of QFile::remove is not checked; the column is emptied either way.
        if (!path.isEmpty()) QFile::remove(path);
        auto conn = open_db();
        conn->exec(
            QStringLiteral("UPDATE id_card_photos SET %1='' WHERE id=?").arg(side_column(side)),
            {row->id});
        return true;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("删除身份证照片失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool has_id_card_photo(qint64 resident_id) {
    const auto row = load_id_card_photos(resident_id);
    // Only the newest row decides, so an older row naming a file does not count. A file name
    // counts even when its file is gone from disk.
    return row && (!row->front_photo.isEmpty() || !row->back_photo.isEmpty());
}

QSet<qint64> residents_with_id_card_photo() {
    QSet<qint64> ids;
    try {
        auto conn = open_db();
        // The newest row of each resident decides, as in has_id_card_photo.
        for (const DbRow& row : conn->query(QStringLiteral(
                 "SELECT p.resident_id FROM id_card_photos p "
                 "WHERE p.id = (SELECT MAX(q.id) FROM id_card_photos q "
                 "WHERE q.resident_id = p.resident_id) "
                 "AND (COALESCE(p.front_photo, '') <> '' OR COALESCE(p.back_photo, '') <> '')")))
            ids.insert(row[0].toLongLong());
    } catch (const std::exception& e) {
        console_print(QStringLiteral("读取身份证照片失败: ") + QString::fromUtf8(e.what()));
    }
    return ids;
}
