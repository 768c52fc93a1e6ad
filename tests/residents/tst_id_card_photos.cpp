// ID-card photo storage and the two-sided PDF page.
#include "core/clock.h"
#include "core/schema.h"
#include "residents/id_card_pdf.h"
#include "residents/id_card_photos.h"
#include "support/test_env.h"

#include <QPainter>
#include <QtTest>

namespace {
QString make_image(const QString& dir, const QString& name, const QColor& color) {
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir + "/" + name;
    // Saved by content type, whatever the extension says.
    image.save(path, "PNG");
    return path;
}
}  // namespace

class TstIdCardPhotos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void file_names() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        TestDataDir env;
        QCOMPARE(id_card_photo_file_name(12, IdCardSide::Back, source, 1700000000), expected);
    }
    void file_names_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("png") << "/x/a.png"
                             << "resident_12_back_1700000000.png";
        // An upper-case JPEG is lowered to jpeg rather than mapped to jpg, while lower-case png
        // and gif pass through unchanged.
        QTest::newRow("capitals") << "/x/A.JPEG"
                                  << "resident_12_back_1700000000.jpeg";
        QTest::newRow("gif") << "/x/a.gif"
                             << "resident_12_back_1700000000.gif";
        // Any other extension, or none at all, makes the stored name end in .jpg; the id, side and
        // stamp appear in the name exactly as passed.
        QTest::newRow("other") << "/x/a.webp"
                               << "resident_12_back_1700000000.jpg";
        QTest::newRow("none") << "/x/photo"
                              << "resident_12_back_1700000000.jpg";
    }

    void upload_replace_and_delete() {
        TestDataDir env;
        init_db();
        // Fixing the clock puts both uploads below in the same second and lets uploaded_at be
        // compared as exact text.
        set_clock_for_tests([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)); });
        const QString red = make_image(env.root(), "red.PNG", Qt::red);
        const QString blue = make_image(env.root(), "blue.png", Qt::blue);
        QVERIFY(!has_id_card_photo(7));

        // The source is named red.PNG, yet the stored path ends in .png, the lowered extension
        // from the file-name rule.
        const PhotoResult first = save_id_card_photo(7, IdCardSide::Front, red);
        QVERIFY(first.ok);
        QVERIFY(first.path.endsWith(".png"));
        QVERIFY(has_id_card_photo(7));
        // A second upload in the same second keeps the first file and records the new one.
        const PhotoResult second = save_id_card_photo(7, IdCardSide::Front, blue);
        QVERIFY(second.ok);
        QVERIFY(second.path != first.path);
        QVERIFY(QFileInfo::exists(first.path));
        // The second save updates the single row for resident 7 instead of adding one, as the
        // COUNT of 1 below checks, and the front path now names the second file.
        auto row = load_id_card_photos(7);
        QVERIFY(row);
        QCOMPARE(id_card_photo_path(*row, IdCardSide::Front), second.path);
        QCOMPARE(row->uploaded_at, QString("2026-03-01 09:00:00"));
        QCOMPARE(query_scalar(env.db_path(), "SELECT COUNT(*) FROM id_card_photos").toInt(), 1);

        // A back photo is stored first so that deleting the front still leaves one side for the
        // resident.
        QVERIFY(save_id_card_photo(7, IdCardSide::Back, red).ok);
        // Deleting a side removes its file from disk and sets that column to an empty string, not
        // NULL, as the comparison below expects.
        QVERIFY(delete_id_card_photo(7, IdCardSide::Front));
        QVERIFY(!QFileInfo::exists(second.path));
        row = load_id_card_photos(7);
        QCOMPARE(row->front_photo, QString(""));
        QVERIFY(has_id_card_photo(7));  // the back is still there
        QVERIFY(delete_id_card_photo(7, IdCardSide::Back));
        QVERIFY(!has_id_card_photo(7));
        QVERIFY(load_id_card_photos(7).has_value());  // the row stays
        set_clock_for_tests({});
    }

    void missing_source_or_file_behind_our_back() {
        TestDataDir env;
        init_db();
        // A source path that does not exist makes the save fail, and no row is created for
        // resident 3.
        QVERIFY(!save_id_card_photo(3, IdCardSide::Front, env.root() + "/nope.jpg").ok);
        QVERIFY(!load_id_card_photos(3));
        const PhotoResult saved =
            save_id_card_photo(3, IdCardSide::Front, make_image(env.root(), "a.png", Qt::green));
        // The row still holds the removed file's path, but id_card_photo_path returns an empty
        // QString once the file is gone.
        QVERIFY(QFile::remove(saved.path));
        QCOMPARE(id_card_photo_path(*load_id_card_photos(3), IdCardSide::Front), QString());
    }

    void newest_row_counts() {
        TestDataDir env;
        init_db();
        // Resident 5 has two rows and resident 6 one; the load has to pick the later-inserted row
        // for 5 and ignore 6.
        exec_sql(env.db_path(),
                 "INSERT INTO id_card_photos (resident_id, front_photo) VALUES (5, 'old.jpg'), "
                 "(5, 'new.jpg'), (6, 'other.jpg')");
        QCOMPARE(load_id_card_photos(5)->front_photo, QString("new.jpg"));
    }

    void page_geometry() {
        // On a 1000x1414 page both boxes are 550 wide at x=225, which is (1000-550)/2, so they are
        // centred across the page. Two 347-high boxes plus a 70 gap take 764, and (1414-764)/2 =
        // 325 centres the pair vertically, so the back starts at 742.
        const IdCardPageLayout layout = id_card_page_layout(1000, 1414);
        QCOMPARE(layout.front, QRect(225, 325, 550, 347));
        QCOMPARE(layout.back, QRect(225, 325 + 347 + 70, 550, 347));
    }

    void placeholder_where_a_side_is_missing() {
        QImage page(1000, 1414, QImage::Format_RGB32);
        page.fill(Qt::white);
        QImage back(64, 40, QImage::Format_RGB32);
        back.fill(Qt::red);
        {
            QPainter painter(&page);
            // A null front image is passed so the front box gets the placeholder, while the back
            // box gets the red image.
            paint_id_card_page(painter, page.width(), page.height(), QImage(), back);
        }
        const IdCardPageLayout layout = id_card_page_layout(1000, 1414);
        // The sample sits 40 px inside the front box, in the placeholder fill. The point 20 px
        // past the back box's corner must stay page white, so nothing is painted outside the
        // boxes.
        QCOMPARE(page.pixelColor(layout.front.topLeft() + QPoint(40, 40)), QColor("#f5f5f5"));
        QCOMPARE(page.pixelColor(layout.back.center()), QColor(Qt::red));
        QCOMPARE(page.pixelColor(layout.back.bottomRight() + QPoint(20, 20)), QColor(Qt::white));
    }

    void pdf_is_written() {
        TestDataDir env;
        const QString back = make_image(env.root(), "b.png", Qt::red);
        // The non-ASCII file name checks that writing works with such paths.
        const QString pdf = env.root() + "/身份证照片.pdf";
        // An empty front path is accepted, and the PDF is still written with only the back image.
        QCOMPARE(write_id_card_pdf(pdf, QString(), back), IdCardPdfStatus::Written);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A written file starts with the standard "%PDF-" header.
        QVERIFY(file.read(5) == "%PDF-");
        // Into a directory that does not exist the painter cannot start, which is reported as
        // PainterFailed.
        QCOMPARE(write_id_card_pdf(env.root() + "/missing/dir/x.pdf", QString(), back),
                 IdCardPdfStatus::PainterFailed);
    }
};

QTEST_MAIN(TstIdCardPhotos)
#include "tst_id_card_photos.moc"
