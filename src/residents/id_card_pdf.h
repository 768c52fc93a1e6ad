#pragma once
// The one-page PDF with both sides of a resident's ID card. Kept apart from the photo storage
// so that code which only stores photos does not need the painting libraries.

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// Where the two cards go on a page of width w and height h (device units): ID-1 proportion,
// 55 % of the page width, centred, the front above the back.
struct IdCardPageLayout {
    QRect front;
    QRect back;
};
IdCardPageLayout id_card_page_layout(int page_width, int page_height);
// Draws both sides on a page of that size; a null image gets the "暂无照片" placeholder.
void paint_id_card_page(QPainter& painter, int page_width, int page_height, const QImage& front,
                        const QImage& back);

enum class IdCardPdfStatus { Written, PainterFailed, NotCreated };
// One page at the default page size with both sides.
IdCardPdfStatus write_id_card_pdf(const QString& pdf_path, const QString& front_path,
                                  const QString& back_path);
