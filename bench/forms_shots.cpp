// Pictures of the page "自定义表单", the designer, the fill dialog with pictures, the record list
// and the record view for a visual check. Run under xvfb-run with an output folder:
// `xvfb-run -a build/bench/forms_shots /tmp/shots`. Throw-away data and program folders.
#include "core/paths.h"
#include "core/schema.h"
#include "forms/form_data_list_dialog.h"
#include "forms/form_data_model.h"
#include "forms/form_edit_dialog.h"
#include "forms/form_field_dialog.h"
#include "forms/form_fill_dialog.h"
#include "forms/form_manager_page.h"
#include "forms/form_record_view.h"
#include "forms/form_store.h"
#include "forms/image_preview_dialog.h"

#include "shots.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace {
QString picture(const QString& name, const QColor& colour, const QString& text) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(72);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    const QString path = get_custom_form_files_dir() + QLatin1Char('/') + name;
    image.save(path);
    return QStringLiteral("custom_form_files/") + name;
}
}  // namespace

int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    const QString& out = session.out;
    // The program folder is made inside the session's data folder and set as the app folder before
    // init_db() runs, so the pictures and records below land in throw-away folders.
    QDir().mkpath(session.data_dir() + QStringLiteral("/program"));
    set_app_dir_override(session.data_dir() + QStringLiteral("/program"));
    init_db();

    // The returned value is dereferenced straight away to get the form's id, which every dialog
    // below is opened on.
    const qint64 visits = *db_add_form(QStringLiteral("入户走访登记"), QStringLiteral("网格员每月入户走访"),
                                       QStringLiteral("admin"));
    // For the select and checkbox fields, the options are JSON arrays of strings, and the last
    // argument rises from 1 to 6 in the order the fields are added.
    db_add_field(visits, QStringLiteral("户主姓名"), QStringLiteral("text"), true);
    db_add_field(visits, QStringLiteral("走访日期"), QStringLiteral("date"), true, QString(), 1);
    db_add_field(visits, QStringLiteral("家庭类别"), QStringLiteral("select"), false,
                 QStringLiteral(R"(["低保户", "五保户", "一般户"])"), 2);
    db_add_field(visits, QStringLiteral("帮扶需求"), QStringLiteral("checkbox"), false,
                 QStringLiteral(R"(["医疗", "教育", "住房", "就业"])"), 3);
    db_add_field(visits, QStringLiteral("家中情况"), QStringLiteral("textarea"), false, QString(), 4);
    db_add_field(visits, QStringLiteral("现场照片"), QStringLiteral("image"), false, QString(), 5);
    db_add_field(visits, QStringLiteral("现场视频"), QStringLiteral("video"), false, QString(), 6);
    // A second form, with an empty description, so that the manager page lists more than one form.
    db_add_form(QStringLiteral("安全隐患排查"), QStringLiteral(""), QStringLiteral("admin"));
    const QList<FormField> fields = db_get_fields(visits);
    // key(i) is the id of the i-th field in the list as returned, so indexes 0 to 6 match the
    // fields above only while db_get_fields keeps that order.
    const auto key = [&](int i) { return QString::number(fields.at(i).id); };
    const QString p1 = picture(QStringLiteral("1700000000_6_0_1234.png"), QColor("#2e7d32"), QStringLiteral("院落"));
    const QString p2 = picture(QStringLiteral("1700000000_6_1_5678.png"), QColor("#1565c0"), QStringLiteral("厨房"));
    // A .jpg file that holds plain text, so that the image field also meets a file that cannot be
    // decoded as a picture.
    QFile broken(get_custom_form_files_dir() + QStringLiteral("/1700000000_6_2_4321.jpg"));
    broken.open(QIODevice::WriteOnly);
    broken.write("not a picture");
    broken.close();
    // The first record is keyed by field id (%1 to %7); %8 and %9 are the two saved pictures. The
    // image value joins four paths with ';': two good pictures, the undecodable file and lost.jpg,
    // which is never written. The video path also names a file that is never written.
    db_add_form_data(
        visits,
        QStringLiteral(R"({"%1": "王建华", "%2": "2026-12-01", "%3": "低保户", "%4": ["医疗", "住房"], "%5": "老两口同住，屋顶漏雨，已联系维修。\n下次走访时复查。", "%6": "%8;%9;custom_form_files/1700000000_6_2_4321.jpg;custom_form_files/lost.jpg", "%7": "custom_form_files/1700000000_7_0_1111.mp4"})")
            .arg(key(0), key(1), key(2), key(3), key(4), key(5), key(6), p1, p2),
        QStringLiteral("admin"));
    // The second record is keyed by field names instead of ids, fills only four fields and is
    // saved by a different user.
    db_add_form_data(visits,
                     QStringLiteral(R"({"户主姓名": "刘桂兰", "走访日期": "2026-12-02", "家庭类别": "五保户", "现场照片": "%1"})")
                         .arg(p2),
                     QStringLiteral("网格员小李"));

    CustomFormManagerPage page;
    page.resize(1100, 560);
    save_shot(&page, out, QStringLiteral("forms_manager_page"), AfterShot::Hide);

    FormEditDialog designer(visits);
    save_shot(&designer, out, QStringLiteral("forms_designer"), AfterShot::Hide);

    // Index 3 is the checkbox field with four options.
    CustomFormFieldEditDialog field_dialog(fields.at(3));
    save_shot(&field_dialog, out, QStringLiteral("forms_field_dialog"), AfterShot::Hide);

    // The id of the last entry in the record list is handed to the fill dialog together with the
    // form id.
    const qint64 first = db_get_form_data_list(visits).last().id;
    FormFillDialog fill(visits, first);
    fill.resize(760, 900);
    save_shot(&fill, out, QStringLiteral("forms_fill_dialog"), AfterShot::Hide);

    FormDataListDialog list(visits);
    save_shot(&list, out, QStringLiteral("forms_data_list"), AfterShot::Hide);

    // Row 1 of the list dialog's model is passed with the form title and the field list.
    FormRecordViewDialog view(QStringLiteral("入户走访登记"), fields, list.model()->record(1));
    save_shot(&view, out, QStringLiteral("forms_record_view"), AfterShot::Hide);

    // Unlike the records, which store relative paths, the preview gets the absolute path of the
    // first picture.
    ImagePreviewDialog preview(get_custom_form_files_dir() + QStringLiteral("/1700000000_6_0_1234.png"));
    save_shot(&preview, out, QStringLiteral("forms_image_preview"), AfterShot::Hide);
    return 0;
}
