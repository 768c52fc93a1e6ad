/*
 * Fills a Word form for one applicant into a copy. smart_fill refuses an output that would replace
 * the form, then opens the form and analyzes it for its person tables and the applicant's name. It
 * looks the resident up in the database and loads four lists of related persons. Each list fills
 * every table of its kind, the {{…}} placeholders are replaced across the document, and only then
 * are the folder made and the copy saved. The counts gathered on the way go into SmartFillResult,
 * and smart_fill_done_text turns them into the chat's lines.
 */
#include "documents/smart_template_filler.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/sqlite_db.h"
#include "documents/applicant_lookups.h"
#include "documents/fill_output.h"
#include "documents/filled_copy.h"
#include "office/docx_document.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The columns each kind of table receives from a person.
QString person_value(const QString& type, const FormPerson& person, const QString& field,
                     bool* written) {
    // Each table kind's fields that a person is written into. A column whose field is not listed
    // for the table's type is left as the template has it, so a supporters table's phone column
    // stays untouched. A type missing from the hash gives an empty list, so nothing in that table
    // is written.
    static const QHash<QString, QStringList> written_fields = {
        {form_table::FAMILY_MEMBERS,
         {QStringLiteral("name"), QStringLiteral("gender"), QStringLiteral("relation"),
          QStringLiteral("idcard"), QStringLiteral("phone")}},
        {form_table::SUPPORTERS,
         {QStringLiteral("name"), QStringLiteral("supported"), QStringLiteral("relation"),
          QStringLiteral("idcard")}},
        {form_table::MOVED_OUT_CHILDREN,
         {QStringLiteral("name"), QStringLiteral("gender"), QStringLiteral("idcard"),
          QStringLiteral("phone"), QStringLiteral("relation")}},
        {form_table::FAMILY_RELATIONS,
         {QStringLiteral("name"), QStringLiteral("gender"), QStringLiteral("idcard"),
          QStringLiteral("phone"), QStringLiteral("relation")}},
    };
    *written = written_fields.value(type).contains(field);
    // The value is picked by field key. A key with no matching person field clears `written`, so
    // the caller skips it even when the table lists it.
    if (field == QStringLiteral("name")) return person.name;
    if (field == QStringLiteral("gender")) return person.gender;
    if (field == QStringLiteral("idcard")) return person.idcard;
    if (field == QStringLiteral("phone")) return person.phone;
    if (field == QStringLiteral("relation")) return person.relation;
    if (field == QStringLiteral("supported")) return person.supported;
    *written = false;
    return QString();
}

// Writes one person per row below the header, adding rows at the end of the table as needed;
// returns the number of persons written. Rows that continue the header's vertical merges (a
// two-level header) are not data rows, and a cell merged from the row above is left alone, so
// that no write lands in the header or in another person's row.
int fill_person_table(DocxDocument& document, const FormTable& table,
                      const QList<FormPerson>& people) {
    // Rows are found through the name column, so a table without one, or without a header row,
    // gets no writes and counts 0.
    const int name_column = table.column(QStringLiteral("name"));
    if (name_column < 0 || table.header_row < 0) return 0;
    // Skips rows merged down from the header in the name column. With header row 2 and row 3
    // continuing its merge, writing starts at row 4.
    int row = table.header_row + 1;
    while (row < document.row_count(table.index) &&
           document.continues_merge(table.index, row, name_column))
        ++row;
    int written_people = 0;
    for (const FormPerson& person : people) {
        // Runs out of rows by copying the last row. If the copy fails, the persons still unwritten
        // are dropped and the count so far is returned.
        while (row >= document.row_count(table.index))
            if (!document.append_row_copy(table.index, document.row_count(table.index) - 1))
                return written_people;
        // A person counts only if at least one cell was actually set. The call stands before `||
        // any` so it runs for every column even after a success.
        bool any = false;
        for (const auto& [field, column] : table.columns) {
            bool written = false;
            const QString value = person_value(table.type, person, field, &written);
            if (!written || document.continues_merge(table.index, row, column)) continue;
            // The cell keeps its paragraph and first run's format; only the text changes.
            any = document.set_cell_text(table.index, row, column, value) || any;
        }
        // The row advances even when nothing was written for this person, so each person keeps
        // their own row.
        if (any) ++written_people;
        ++row;
    }
    return written_people;
}

// Each resident value is listed under one or more {{name}} spellings, so {{身份证号}} and {{身份证号码}}
// both become the ID number. The last three come from `today`: 日期 as yyyy年MM月dd日 with zero-padded
// month and day, 年份 as the bare year, and 年月 without the day.
QList<QPair<QString, QString>> placeholder_values(const ApplicantResident& resident,
                                                  const QDate& today) {
    const auto entries = [](const QStringList& names, const QString& value) {
        QList<QPair<QString, QString>> out;
        for (const QString& name : names)
            out.append({QStringLiteral("{{") + name + QStringLiteral("}}"), value});
        return out;
    };
    return entries({QStringLiteral("姓名")}, resident.name) +
           entries({QStringLiteral("身份证号"), QStringLiteral("身份证号码")}, resident.idcard) +
           entries({QStringLiteral("性别")}, resident.gender) +
           entries({QStringLiteral("出生年月"), QStringLiteral("出生日期")}, resident.birth_date) +
           entries({QStringLiteral("联系电话"), QStringLiteral("电话"), QStringLiteral("手机号")},
                   resident.phone) +
           entries({QStringLiteral("门牌号"), QStringLiteral("住址")}, resident.house_no) +
           entries({QStringLiteral("与户主关系")}, resident.relation) +
           entries({QStringLiteral("家庭人数")}, resident.family_count) +
           entries({QStringLiteral("网格员")}, resident.grid_worker) +
           entries({QStringLiteral("开户行"), QStringLiteral("开户银行")}, resident.bank_name) +
           entries({QStringLiteral("银行卡号")}, resident.bank_card) +
           entries({QStringLiteral("日期")}, today.toString(QStringLiteral("yyyy年MM月dd日"))) +
           entries({QStringLiteral("年份")}, QString::number(today.year())) +
           entries({QStringLiteral("年月")}, today.toString(QStringLiteral("yyyy年MM月")));
}

// Takes the result by value, so whatever was already set stays in the returned failure, such as
// applicant_name or resident_found.
SmartFillResult failed(SmartFillResult result, const QString& message) {
    result.success = false;
    result.message = message;
    return result;
}
}  // namespace

SmartFillResult smart_fill(const QString& template_path, const QString& output_path,
                           const QString& applicant_name) {
    SmartFillResult result;
    const QString fail_prefix = QStringLiteral("填充失败：");
    // Checked before the form is even opened, so a refused output path leaves both files as they
    // were.
    if (const QString refused = output_replaces_template(template_path, output_path);
        !refused.isEmpty())
        return failed(result, fail_prefix + refused);
    DocxDocument document;
    QString error;
    if (!document.open(template_path, &error)) return failed(result, fail_prefix + error);
    const FormAnalysis analysis = analyze_document(document);
    // A name the caller gives wins over the one the analysis found; both are used trimmed.
    result.applicant_name =
        applicant_name.trimmed().isEmpty() ? analysis.applicant_name : applicant_name.trimmed();
    if (result.applicant_name.isEmpty())
        return failed(result, QStringLiteral("未能识别申请人姓名，请手动输入"));
    try {
        // All database work sits inside this try. A DbError ends the fill before save, so nothing
        // is written.
        auto conn = open_db();
        const std::optional<ApplicantResident> resident =
            resident_by_name(*conn, result.applicant_name);
        if (!resident)
            return failed(result, QStringLiteral("未找到居民：") + result.applicant_name);
        result.resident_found = true;

        const QList<FormPerson> family = applicant_family(*conn, *resident);
        const QList<FormPerson> supporters = applicant_supporters(*conn, resident->name);
        const QList<FormPerson> children = applicant_moved_out_children(*conn, resident->id);
        const QList<FormPerson> related = applicant_related_households(*conn, resident->id);
        // The totals are stored whether or not the form has a table of that kind, so the done text
        // can show "filled X of Y".
        result.family_members_count = int(family.size());
        result.supporters_count = int(supporters.size());
        result.moc_count = int(children.size());
        result.fr_count = int(related.size());

        // Ties each table type to its list of persons and to the result counter it adds to.
        const QList<std::tuple<QString, const QList<FormPerson>*, int*>> kinds = {
            {form_table::FAMILY_MEMBERS, &family, &result.family_table_filled},
            {form_table::SUPPORTERS, &supporters, &result.supporter_table_filled},
            {form_table::MOVED_OUT_CHILDREN, &children, &result.moc_table_filled},
            {form_table::FAMILY_RELATIONS, &related, &result.fr_table_filled},
        };
        // Every analyzed table is checked against all four kinds. Two tables of one kind are each
        // filled from the start of the same list, and their counts add up. An empty list leaves
        // the table untouched.
        for (const FormTable& table : analysis.tables)
            for (const auto& [type, people, filled] : kinds)
                if (table.type == type && !people->isEmpty())
                    *filled += fill_person_table(document, table, *people);

        // Headers and footers too: a placeholder left in a filled form would have to be
        // corrected by hand.
        result.placeholder_filled =
            document.replace_texts(placeholder_values(*resident, now_local().date()));
    } catch (const DbError& e) {
        // Reached before any save, so a database failure writes no file.
        return failed(result, fail_prefix + e.text());
    }
    // The output folder is made first, because save would fail on a missing folder.
    if (!QDir().mkpath(QFileInfo(output_path).absolutePath()))
        return failed(result, fail_prefix + QStringLiteral("无法创建文件夹：") +
                                  QFileInfo(output_path).absolutePath());
    if (!document.save(output_path, &error)) return failed(result, fail_prefix + error);
    result.success = true;
    // The message's order differs from the struct's: family members, moved-out children, family
    // relations, supporters, then placeholders.
    result.message = QStringLiteral("填充完成：家庭成员%1人，迁出子女%2人，家庭关系%3人，"
                                    "赡养抚养扶养人%4人，占位符%5处")
                         .arg(result.family_table_filled)
                         .arg(result.moc_table_filled)
                         .arg(result.fr_table_filled)
                         .arg(result.supporter_table_filled)
                         .arg(result.placeholder_filled);
    return result;
}

// The "docx" suffix is fixed, since the filled copy is always a Word file.
QString smart_fill_output_path(const QString& template_path) {
    return filled_copy_path(template_path, QStringLiteral("docx"));
}

QString smart_fill_done_text(const QString& file_name, const SmartFillResult& result) {
    const auto counts = [](const QString& label, int filled, int count) {
        return label + QStringLiteral("：填充%1人（共%2人）").arg(filled).arg(count);
    };
    QStringList lines = {
        QStringLiteral("✅ 智能分析填充完成！"),
        QString(),
        QStringLiteral("📄 文件：") + file_name,
        QStringLiteral("👤 申请人：") + result.applicant_name,
        QStringLiteral("✅ 已找到居民信息"),
        counts(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 家庭成员"),
               result.family_table_filled, result.family_members_count),
    };
    // Moved-out children and family relations get a line only when a count is nonzero. Family
    // members and supporters always appear, even as 0 of 0.
    if (result.moc_table_filled > 0 || result.moc_count > 0)
        lines << counts(QStringLiteral("🚪 迁出子女"), result.moc_table_filled, result.moc_count);
    if (result.fr_table_filled > 0 || result.fr_count > 0)
        lines << counts(QStringLiteral("🔗 家庭关系"), result.fr_table_filled, result.fr_count);
    lines << counts(QStringLiteral("🤝 赡养抚养扶养人"), result.supporter_table_filled,
                    result.supporters_count)
          << QStringLiteral("📝 占位符替换：%1处").arg(result.placeholder_filled) << QString()
          << QStringLiteral("📥 点击下方按钮下载填充后的文件");
    return lines.join(QLatin1Char('\n'));
}
