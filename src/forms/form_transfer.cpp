/*
 * Turns a form's records into export rows and turns import rows back into records. Both export
 * writers share the header from header_of and read each record through FormValues, so a value
 * stored under a field id or under its name lands in that field's column. Import takes two calls:
 * read_form_import reads the file and maps its header columns to fields, then import_form_rows
 * builds each record with record_json and inserts them all in one transaction.
 */
#include "forms/form_transfer.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"
#include "forms/form_files.h"
#include "forms/form_values.h"
#include "office/csv_file.h"
#include "office/table_file.h"
#include "office/xlsx_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

namespace {
// This is the last header column on export. On import, a header with this text that names no field
// is kept out of the unmatched list.
const QString SUBMIT_TIME = QStringLiteral("提交时间");

QStringList header_of(const QList<FormField>& fields) {
    QStringList header{QStringLiteral("ID")};
    for (const FormField& field : fields) header << field.field_name;
    header << SUBMIT_TIME;
    return header;
}

// Each reference is resolved on its own, so the CSV carries full paths rather than stored
// references.
QStringList absolute_paths(const QStringList& refs) {
    QStringList paths;
    for (const QString& ref : refs) paths << resolve_form_file_path(ref);
    return paths;
}

bool write_csv_export(const QList<FormField>& fields, const QList<FormRecord>& records,
                      const QString& path, QString* error) {
    // Columns follow header_of: the record id, one column per field in field order, then the
    // submit time.
    TableRows rows{header_of(fields)};
    for (const FormRecord& record : records) {
        const FormValues values = FormValues::parse(record.data_json);
        QStringList row{QString::number(record.id)};
        for (const FormField& field : fields) {
            const QJsonValue value = values.value(field);
            // Files become one absolute path per line in the cell and checked options are joined
            // by "、". Every other value goes through value_text, so a number or a list appears as
            // its JSON text.
            if (is_file_type(field.field_type))
                row << absolute_paths(parse_form_file_list(value)).join(QLatin1Char('\n'));
            else if (field.field_type == QLatin1String("checkbox"))
                row << parse_checkbox_value(value).join(QStringLiteral("、"));
            else
                row << value_text(value);
        }
        row << record.submit_time;
        rows << row;
    }
    return write_csv(path, rows, error);
}

bool write_xlsx_export(const QList<FormField>& fields, const QList<FormRecord>& records,
                       const QString& path, QString* error) {
    XlsxWriter writer(path, true);
    const int sheet = writer.add_sheet(QStringLiteral("表单数据"));
    XlsxFormat link_style;
    link_style.underline = true;
    link_style.wrap = true;
    link_style.font_color = QStringLiteral("0000FF");
    const int link_format = writer.add_format(link_style);
    const QStringList header = header_of(fields);
    // The width is twice the header's character count, with a minimum of 12. For example, "提交时间"
    // (4 characters) gives 8 and so gets 12.
    for (int c = 0; c < header.size(); ++c)
        writer.set_column_width(sheet, c, c, std::max(12, int(header.at(c).size()) * 2));
    for (int c = 0; c < header.size(); ++c) writer.write_text(sheet, 0, c, header.at(c));
    int row = 1;
    for (const FormRecord& record : records) {
        const FormValues values = FormValues::parse(record.data_json);
        writer.write_text(sheet, row, 0, QString::number(record.id));
        for (int f = 0; f < fields.size(); ++f) {
            const FormField& field = fields.at(f);
            const QJsonValue value = values.value(field);
            const int column = f + 1;
            if (is_file_type(field.field_type)) {
                const QStringList refs = parse_form_file_list(value);
                // An empty file value leaves the cell unwritten.
                if (refs.isEmpty()) continue;
                QStringList names;
                for (const QString& ref : refs) names << form_file_name(ref);
                // Only the first file can be the link target, but the cell names every file. When
                // the first file is not on disk, the names are written as plain text in the same
                // blue underlined style.
                const QString first = resolve_form_file_path(refs.first());
                if (QFileInfo::exists(first))
                    writer.write_link(sheet, row, column, first, names.join(QLatin1Char('\n')),
                                      link_format);
                else
                    writer.write_text(sheet, row, column, names.join(QLatin1Char('\n')),
                                      link_format);
            } else if (field.field_type == QLatin1String("checkbox")) {
                writer.write_text(sheet, row, column,
                                  parse_checkbox_value(value).join(QStringLiteral("、")));
            } else {
                writer.write_text(sheet, row, column, value_text(value));
            }
        }
        // The submit time goes in the last header column, index fields.size() + 1.
        writer.write_text(sheet, row, int(header.size()) - 1, record.submit_time);
        ++row;
    }
    return writer.save(error);
}

// The stored value of one imported cell.
QJsonValue import_value(const FormField& field, const QString& cell) {
    const QString text = cell.trimmed();
    // A blank cell is stored as empty text rather than left out.
    if (text.isEmpty()) return QString();
    if (field.field_type == QLatin1String("checkbox")) {
        QString joined = text;
        // ASCII commas count as "、", so "A, B、C" gives the list ["A", "B", "C"].
        joined.replace(QLatin1Char(','), QStringLiteral("、"));
        QJsonArray options;
        for (const QString& part : joined.split(QStringLiteral("、"))) {
            const QString option = part.trimmed();
            if (!option.isEmpty()) options.append(option);
        }
        return options;
    }
    if (is_file_type(field.field_type)) {
        // All copies from one cell share a prefix made of the current second and the field id.
        const QString prefix =
            QStringLiteral("%1_%2").arg(now_local().toSecsSinceEpoch()).arg(field.id);
        QStringList refs;
        for (const QString& piece : text.split(QLatin1Char(';'))) {
            const QString part = piece.trimmed();
            if (part.isEmpty()) continue;
            // A part that is not an importable file, such as a link, is kept as written. A failed
            // copy, which gives an empty reference, also keeps the original text.
            if (!importable_form_file(part)) {
                refs << part;
                continue;
            }
            const FormFileCopy copy = copy_into_form_files(part, prefix);
            refs << (copy.reference.isEmpty() ? part : copy.reference);
        }
        // The result is one ";"-joined text, which parse_form_file_list splits again when it is
        // read.
        return refs.join(QLatin1Char(';'));
    }
    return text;
}

bool blank(const QStringList& row) {
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty()) return false;
    return true;
}
}  // namespace

QString default_export_name(const QString& form_name, const QString& extension) {
    QString name = form_name;
    // Characters not allowed in file names are removed. For example, "A/B:表" with ".xlsx" gives
    // "AB表_数据.xlsx".
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    return name + QStringLiteral("_数据") + extension;
}

bool export_form_data(const QList<FormField>& fields, const QList<FormRecord>& records,
                      const QString& path, QString* error) {
    // The extension test ignores case, and a path with any other ending gets a workbook.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return write_csv_export(fields, records, path, error);
    return write_xlsx_export(fields, records, path, error);
}

std::optional<FormImportPlan> read_form_import(const QList<FormField>& fields, const QString& path,
                                               QString* error) {
    FormImportPlan plan;
    std::optional<TableRows> rows;
    // Only the ".xlsx" ending picks the workbook reader; any other file is read as CSV.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        rows = read_table_file(path, QString(), error);
    else
        rows = read_csv(path, error);
    if (!rows) return std::nullopt;
    plan.rows = std::move(*rows);
    // An empty file gives a plan with no rows and no columns, which imports nothing.
    if (plan.rows.isEmpty()) return plan;
    for (const QString& cell : plan.rows.first()) {
        const QString header = cell.trimmed();
        int match = -1;
        // The first field whose trimmed name equals the trimmed header wins, so later fields with
        // a duplicate name get no column. If two columns map to one field, the later column's
        // value is kept, because record_json assigns the same key again.
        for (int f = 0; f < fields.size() && match < 0; ++f)
            if (fields.at(f).field_name.trimmed() == header) match = f;
        plan.column_field << match;
        if (match >= 0)
            plan.matched << header;
        else if (header != QLatin1String("ID") && header != QLatin1String("id") &&
                 header != SUBMIT_TIME)
            plan.unmatched << header;
    }
    return plan;
}

FormImportResult import_form_rows(qint64 form_id, const QList<FormField>& fields,
                                  const FormImportPlan& plan, const QString& submit_user) {
    FormImportResult result;
    int attempted = 0;
    try {
        auto conn = open_db();
        DbTransaction transaction(*conn);
        DbStatement insert(*conn, QStringLiteral(
                                      "INSERT INTO custom_form_data (form_id, data_json, submit_user, "
                                      "submit_time, updated_time) VALUES (?, ?, ?, ?, ?)"));
        // One stamp serves as both the submit and the update time of every imported record.
        const QString now = get_sync_stamp();
        // Index 0 is the header row. The r + 1 in the message is the row's 1-based number in the
        // file, counting the header.
        for (int r = 1; r < plan.rows.size(); ++r) {
            const QStringList& row = plan.rows.at(r);
            // Blank rows are skipped and are counted neither as attempted nor as failed.
            if (blank(row)) continue;
            ++attempted;
            // Only the matched columns present in the row; a field without a column stays out.
            QList<FormField> present;
            QList<QJsonValue> values;
            // A row shorter than the header leaves its trailing fields out of the record.
            for (int c = 0; c < plan.column_field.size() && c < row.size(); ++c) {
                const int f = plan.column_field.at(c);
                if (f < 0) continue;
                present << fields.at(f);
                values << import_value(fields.at(f), row.at(c));
            }
            // A failed insert is logged and counted, and the loop goes on with the next row in the
            // same transaction.
            try {
                insert.bind_all({form_id, record_json(present, values), submit_user, now, now});
                insert.run();
                ++result.succeeded;
            } catch (const DbError& e) {
                console_print(QStringLiteral("[自定义表单] 导入第%1行失败: %2").arg(r + 1).arg(e.text()));
                ++result.failed;
            }
        }
        transaction.commit();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[自定义表单] 导入失败: ") + QString::fromUtf8(e.what()));
        result.succeeded = 0;
        result.failed = attempted;
    }
    return result;
}
