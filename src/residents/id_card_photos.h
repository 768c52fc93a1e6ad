#pragma once
// Photos of the front and back of residents' ID cards, kept in the "id_cards" folder beside the
// database and recorded in id_card_photos; and the one-page PDF with both sides.

#include <QSet>
#include <QString>
#include <optional>

class SqliteConnection;

enum class IdCardSide { Front, Back };

struct IdCardPhotoRow {
    qint64 id = 0;
    QString front_photo;  // file name inside the photo folder; empty = none
    QString back_photo;
    QString uploaded_at;
    const QString& file(IdCardSide side) const {
        return side == IdCardSide::Front ? front_photo : back_photo;
    }
};

struct PhotoResult {
    bool ok = false;
    QString path;  // the stored file on success
};

// The "id_cards" folder of the data folder, created when missing.
QString id_card_photo_dir();
// "resident_<id>_<front|back>_<unix seconds><ext>", ext the source's lower-cased image
// extension or ".jpg". A name already taken gets "_2", "_3", ... before the extension.
QString id_card_photo_file_name(qint64 resident_id, IdCardSide side, const QString& source_path,
                                qint64 unix_seconds);
// The resident's newest photo row (the one that counts when a resident has several).
std::optional<IdCardPhotoRow> load_id_card_photos(qint64 resident_id);
// The same on a given connection. Throws DbError.
std::optional<IdCardPhotoRow> load_id_card_photos(SqliteConnection& conn, qint64 resident_id);
// The stored file of a side when it exists on disk.
QString id_card_photo_path(const IdCardPhotoRow& row, IdCardSide side);
// Copies the file in and records it; the side's earlier file stays in the folder.
PhotoResult save_id_card_photo(qint64 resident_id, IdCardSide side, const QString& source_path);
// Removes the side's file and empties its column; the row stays.
bool delete_id_card_photo(qint64 resident_id, IdCardSide side);
// True when the resident has a photo row naming a front or back file.
bool has_id_card_photo(qint64 resident_id);
// Every resident for which has_id_card_photo holds, in one query (the residents list marks
// up to 2000 rows). Empty on failure (printed).
QSet<qint64> residents_with_id_card_photo();
