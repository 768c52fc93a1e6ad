/*
 * Places the two sides of an ID card on one page, paints each side or a placeholder, and writes
 * that page to a PDF file. write_id_card_pdf opens the painter on a PDF writer, calls
 * paint_id_card_page, which calls id_card_page_layout, and then checks that the file exists.
 */
#include "residents/id_card_pdf.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

IdCardPageLayout id_card_page_layout(int page_width, int page_height) {
    // For a 1000 by 1400 page: w=550, h=int(550/1.585)=347, x=225, gap=70, y=(1400-764)/2=318, so
    // the back starts at y=735.
    const int w = int(0.55 * page_width);
    const int h = int(w / 1.585);
    const int x = (page_width - w) / 2;
    const int gap = int(0.05 * page_height);
    const int y = (page_height - (2 * h + gap)) / 2;
    return {QRect(x, y, w, h), QRect(x, y + h + gap, w, h)};
}

void paint_id_card_page(QPainter& painter, int page_width, int page_height, const QImage& front,
                        const QImage& back) {
    const IdCardPageLayout layout = id_card_page_layout(page_width, page_height);
    const auto draw = [&](const QRect& rect, const QImage& image) {
        if (!image.isNull()) {
            painter.drawImage(rect, image);
            return;
        }
        // save and restore keep the placeholder pen, brush and font from affecting the second side
        // and the caller's painter.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(QStringLiteral("#cccccc")), 2));
        painter.setBrush(QColor(QStringLiteral("#f5f5f5")));
        painter.drawRoundedRect(rect, 8, 8);
        QFont font = painter.font();
        font.setPointSize(14);
        painter.setFont(font);
        painter.setPen(QColor(QStringLiteral("#999999")));
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("暂无照片"));
        painter.restore();
    };
    draw(layout.front, front);
    draw(layout.back, back);
}

IdCardPdfStatus write_id_card_pdf(const QString& pdf_path, const QString& front_path,
                                  const QString& back_path) {
    {
        QPdfWriter writer(pdf_path);
        QPainter painter;
        if (!painter.begin(&writer)) return IdCardPdfStatus::PainterFailed;
        paint_id_card_page(painter, writer.width(), writer.height(), QImage(front_path),
                           QImage(back_path));
        painter.end();
    }
    return QFileInfo(pdf_path).isFile() ? IdCardPdfStatus::Written : IdCardPdfStatus::NotCreated;
}
