/*
 * Writes a cross-query result to a workbook or a Word document. Both exporters share the tag
 * joining and the two OpResult message helpers. The workbook gets a merged title row, a header row
 * and one row per person with fixed column widths. The document gets a heading, a condition line
 * and a seven-column table. Each returns success only if saving the file succeeds.
 */
#include "assistant/cross_query_export.h"

#include "office/docx_document.h"
#include "office/xlsx_writer.h"

#include <QStringList>

using assistant::CrossPerson;
using assistant::CrossQueryResult;

namespace {
// Hex RGB without '#', used for the workbook title font, the header fill and the document heading.
const QString BLUE = QStringLiteral("1E5AA8");

// Tag names in their stored order joined by 、; empty when the person has no tags.
QString tag_names(const CrossPerson& person) {
    QStringList names;
    for (const assistant::PersonTag& tag : person.tags) names << tag.name;
    return names.join(QStringLiteral("、"));
}

OpResult exported(const QString& path) {
    return {true, QStringLiteral("已导出到：") + path};
}

OpResult failed(const QString& error) {
    return {false, QStringLiteral("导出失败：") + error};
}
}  // namespace

// The labels are joined by _; for example, labels A and B with ".xlsx" give "交叉查询_A_B.xlsx".
QString cross_query_file_name(const CrossQueryResult& cross, const QString& extension) {
    return QStringLiteral("交叉查询_") + cross.labels.join(QLatin1Char('_')) + extension;
}

OpResult export_cross_query_xlsx(const CrossQueryResult& cross, const QString& path) {
    XlsxWriter book(path);
    const int sheet = book.add_sheet(QStringLiteral("交叉查询结果"));

    XlsxFormat title_style;
    title_style.bold = true;
    title_style.font_size = 14;
    title_style.font_color = BLUE;
    title_style.h_align = XlsxFormat::HAlign::CENTER;
    title_style.v_align = XlsxFormat::VAlign::CENTER;
    XlsxFormat header_style;
    header_style.bold = true;
    header_style.font_size = 11;
    header_style.font_color = QStringLiteral("FFFFFF");
    header_style.fill_color = BLUE;
    header_style.h_align = XlsxFormat::HAlign::CENTER;
    header_style.v_align = XlsxFormat::VAlign::CENTER;
    header_style.border = true;
    XlsxFormat cell_style;
    cell_style.border = true;
    cell_style.wrap = true;
    cell_style.v_align = XlsxFormat::VAlign::CENTER;
    // Each format is registered once, and the returned index is passed to every write that uses
    // it.
    const int title_format = book.add_format(title_style);
    const int header_format = book.add_format(header_style);
    const int cell_format = book.add_format(cell_style);

    // Row 0 holds the title, merged across columns 0–7 to match the eight headers written to row
    // 1.
    book.set_row_height(sheet, 0, 30);
    // The count shown is persons.size(), the resident rows, not the result's count of distinct ID
    // numbers.
    book.merge(sheet, 0, 0, 0, 7,
               QStringLiteral("交叉查询结果：%1（共%2人）")
                   .arg(cross.labels.join(QStringLiteral(" ∩ ")))
                   .arg(cross.persons.size()),
               title_format);
    const QStringList headers = {QStringLiteral("序号"),     QStringLiteral("姓名"),
                                 QStringLiteral("身份证号"), QStringLiteral("性别"),
                                 QStringLiteral("联系电话"), QStringLiteral("门牌号"),
                                 QStringLiteral("与户主关系"), QStringLiteral("所有标签")};
    for (int c = 0; c < headers.size(); ++c) book.write_text(sheet, 1, c, headers.at(c), header_format);
    int row = 2;
    for (const CrossPerson& person : cross.persons) {
        // The serial number comes from the row: the first data row is 2 and gets 1.
        book.write_number(sheet, row, 0, row - 1, cell_format);
        const QStringList values = {person.name,     person.idcard,   person.gender,
                                    person.phone,    person.house_no, person.relation,
                                    tag_names(person)};
        // Values start one column to the right, because column 0 holds the serial number.
        for (int c = 0; c < values.size(); ++c)
            book.write_text(sheet, row, c + 1, values.at(c), cell_format);
        ++row;
    }
    // One width for each column 0–7, in header order; the loop bound of 8 must stay equal to the
    // array's length.
    const double widths[] = {6, 12, 22, 8, 15, 30, 12, 25};
    for (int c = 0; c < 8; ++c) book.set_column_width(sheet, c, c, widths[c]);

    QString error;
    // Success is reported only if save succeeds; otherwise save's error text is passed to failed.
    if (!book.save(&error)) return failed(error);
    return exported(path);
}

OpResult export_cross_query_docx(const CrossQueryResult& cross, const QString& path) {
    DocxBuilder doc;
    DocxTextStyle heading;
    heading.align = DocxAlign::CENTER;
    heading.color = BLUE;
    doc.add_heading(QStringLiteral("交叉查询结果"), 1, heading);
    DocxTextStyle condition;
    condition.align = DocxAlign::CENTER;
    condition.bold = true;
    condition.size_pt = 12;
    doc.add_paragraph(QStringLiteral("查询条件：%1  |  共 %2 人")
                          .arg(cross.labels.join(QStringLiteral(" ∩ ")))
                          .arg(cross.persons.size()),
                      condition);
    // An empty paragraph separating the condition line from the table.
    doc.add_paragraph(QString());
    TableRows rows;
    // Seven columns; unlike the workbook, the relation column is left out.
    rows << QStringList{QStringLiteral("序号"),     QStringLiteral("姓名"),
                        QStringLiteral("身份证号"), QStringLiteral("性别"),
                        QStringLiteral("联系电话"), QStringLiteral("门牌号"),
                        QStringLiteral("所有标签")};
    // The pre-increment numbers the rows from 1.
    int number = 0;
    for (const CrossPerson& person : cross.persons)
        rows << QStringList{QString::number(++number), person.name,  person.idcard,
                            person.gender,             person.phone, person.house_no,
                            tag_names(person)};
    doc.add_table(rows, QStringLiteral("Table Grid"), 10, 9);
    QString error;
    if (!doc.save(path, &error)) return failed(error);
    return exported(path);
}
