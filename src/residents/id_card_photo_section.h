#pragma once
// The ID-card photo panel of the resident detail: front and back boxes with upload and delete,
// and the one-page PDF of both sides.

#include "residents/id_card_photos.h"

#include <QFrame>

class QLabel;

class IdCardPhotoSection : public QFrame {
    Q_OBJECT

public:
    IdCardPhotoSection(qint64 resident_id, QWidget* parent = nullptr);

    // Whether a box shows a photo now.
    bool has_photo(IdCardSide side) const;

public slots:
    void upload_photo(IdCardSide side);
    void delete_photo(IdCardSide side);
    void export_pdf();
    // Re-reads the newest photo row.
    void reload();

private:
    void show_photo(IdCardSide side, const QString& path);
    QLabel* box(IdCardSide side) const { return side == IdCardSide::Front ? m_front : m_back; }

    qint64 m_resident_id;
    QLabel* m_front = nullptr;
    QLabel* m_back = nullptr;
    bool m_front_shown = false;
    bool m_back_shown = false;
};
