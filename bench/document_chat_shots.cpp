// Pictures of the chat's document actions for a visual check: a smart fill of an application
// form and a quick fill of a payment roster, each ending in its download row. Run under
// xvfb-run with an output folder: `xvfb-run -a build/bench/document_chat_shots /tmp/shots`.
// Throw-away data folder.
#include "assistant/chat_dialog.h"
#include "assistant/chat_document_actions.h"
#include "core/database.h"
#include "core/schema.h"
#include "office/docx_document.h"
#include "office/xlsx_writer.h"

#include "shots.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {
// Five residents. The household head is on the low-income register with one supporter stored as
// JSON, and household 1 has a moved-out daughter. This provides data for each of the form's three
// tables.
void make_village() {
    init_db();
    open_db()->exec_script(QStringLiteral(
        "INSERT INTO resident (id, name, idcard, gender, birth_date, phone, house_no, relation, "
        "family_count, grid_worker) VALUES "
        "(1, '王建华', '420102195403128816', '男', '1954-03', '13807165521', '东湾村3组12号', '户主', '4', '刘桂兰'),"
        "(2, '陈秀英', '420102195608094427', '女', '1956-08', '13971032258', '东湾村3组12号', '配偶', '4', '刘桂兰'),"
        "(3, '王小军', '420102198211301234', '男', '1982-11', '15527418890', '东湾村3组12号', '子', '4', '刘桂兰'),"
        "(4, '王梓涵', '420102201505200021', '女', '2015-05', '', '东湾村3组12号', '孙女', '4', '刘桂兰'),"
        "(5, '李德福', '420102194912017713', '男', '1949-12', '13545127733', '东湾村1组3号', '户主', '2', '刘桂兰');"
        "INSERT INTO low_income (name, idcard, supporters) VALUES ('王建华', '420102195403128816', "
        "'[{\"name\": \"王小燕\", \"idcard\": \"420102198507072222\", \"relation\": \"女儿\"}]');"
        "INSERT INTO moved_out_children (household_id, name, gender, phone, current_address, relation) "
        "VALUES ('1', '王小燕', '女', '18607198812', '武汉市洪山区珞喻路88号', '女儿');"));
}

// Builds a form with a heading, an applicant line and three tables. Each table's first row is the
// header and the rest are blank rows left for the smart fill: two in the family table and one in
// each of the others. The date line keeps its placeholder. A failed save only warns, and the path
// is returned anyway.
QString make_form(const QString& folder) {
    DocxBuilder form;
    form.add_heading(QStringLiteral("最低生活保障申请表"), 1);
    form.add_paragraph(QStringLiteral("申请人：王建华"));
    form.add_paragraph(QStringLiteral("二、家庭成员情况"));
    form.add_table({{QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("身份证号"),
                     QStringLiteral("联系电话")},
                    {QString(), QString(), QString(), QString()},
                    {QString(), QString(), QString(), QString()}},
                   QStringLiteral("Table Grid"), 11, 10.5);
    form.add_paragraph(QStringLiteral("三、迁出子女情况"));
    form.add_table({{QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("联系电话"),
                     QStringLiteral("与户主关系")},
                    {QString(), QString(), QString(), QString()}},
                   QStringLiteral("Table Grid"), 11, 10.5);
    form.add_paragraph(QStringLiteral("附表"));
    form.add_table({{QStringLiteral("赡养人姓名"), QStringLiteral("被赡养人"),
                     QStringLiteral("身份证号"), QStringLiteral("与被赡养人关系")},
                    {QString(), QString(), QString(), QString()}},
                   QStringLiteral("Table Grid"), 11, 10.5);
    form.add_paragraph(QStringLiteral("申请日期：{{日期}}"));
    const QString path = folder + QStringLiteral("/低保申请表.docx");
    QString error;
    if (!form.save(path, &error)) qWarning("%s", qPrintable(error));
    return path;
}

// Row 0 holds a title and row 1 the header. Rows 2 to 5 hold the numbers 1 to 4 and the names; for
// example, r = 0 writes 1 and the first name into row 2. The ID, bank card and phone columns stay
// empty for the quick fill.
QString make_roster(const QString& folder) {
    const QString path = folder + QStringLiteral("/补贴发放名册.xlsx");
    XlsxWriter book(path);
    const int sheet = book.add_sheet(QStringLiteral("名册"));
    const QStringList header = {QStringLiteral("序号"), QStringLiteral("领款人"),
                                QStringLiteral("身份证号"), QStringLiteral("银行卡号"),
                                QStringLiteral("联系电话")};
    book.write_text(sheet, 0, 0, QStringLiteral("2026年度补贴发放名册"));
    for (int c = 0; c < header.size(); ++c) book.write_text(sheet, 1, c, header.at(c));
    // One name matches no resident and the last entry is a total row, so the fill meets unmatched
    // rows too.
    const QStringList names = {QStringLiteral("王建华"), QStringLiteral("李德福"),
                               QStringLiteral("张无名"), QStringLiteral("合计")};
    for (int r = 0; r < names.size(); ++r) {
        book.write_number(sheet, r + 2, 0, r + 1);
        book.write_text(sheet, r + 2, 1, names.at(r));
    }
    QString error;
    if (!book.save(&error)) qWarning("%s", qPrintable(error));
    return path;
}

// Runs an action and waits until the conversation has `rows` rows; then shows its end.
void shoot(ChatDialog& chat, const QString& out, const QString& name, int rows) {
    if (!QTest::qWaitFor([&] { return chat.message_rows().size() >= rows; }, 30000))
        qWarning("%s: only %d rows", qPrintable(name), int(chat.message_rows().size()));
    chat.resize(580, 1000);
    QTest::qWait(300);
    chat.scroll->verticalScrollBar()->setValue(chat.scroll->verticalScrollBar()->maximum());
    save_shot(&chat, out, name);
}
}  // namespace

// Each action runs in its own dialog. The row counts passed to shoot are how many conversation
// rows each picture waits for: 3 for the smart fill and 4 for the quick fill.
int main(int argc, char** argv) {
    ShotsSession session(argc, argv, ShotTexts::QtTranslated);
    make_village();
    // The form and the roster are both written into the throw-away data folder.
    const QString folder = session.data_dir();

    ChatDialog smart;
    smart.show();
    // The form file is built inside the argument, so it exists before the fill starts.
    smart_fill_from_chat(&smart, make_form(folder));
    shoot(smart, session.out, QStringLiteral("chat_smart_fill"), 3);
    smart.hide();

    ChatDialog quick;
    quick.show();
    fill_template_from_chat(&quick, make_roster(folder));
    shoot(quick, session.out, QStringLiteral("chat_quick_fill"), 4);
    return 0;
}
