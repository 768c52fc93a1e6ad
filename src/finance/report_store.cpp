/*
 * Converts a ReportForm to and from the four JSON text columns of village_report and runs the
 * table's list, load, save and delete queries. Writing produces both layouts: the plain
 * name-to-value maps from plain_amounts and plain_receipts, and the ordered row list with a
 * version number from rows_json. Reading parses all four and prefers the ordered rows when
 * deriving the plain maps from them reproduces the stored maps exactly; otherwise it fills the
 * predefined form by item name, and recalculate runs last in both cases. Saving adds missing
 * columns inside the same transaction as the write.
 */
#include "finance/report_store.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/json_text.h"
#include "core/sqlite_db.h"
#include "finance/money.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {
// Written into report_rows as its "version" field.
constexpr int ROWS_LAYOUT_VERSION = 1;

const ordered_json EMPTY_OBJECT = ordered_json::object();

QString value_text(const ordered_json& value) {
    if (value.is_string()) return from_std(value.get<std::string>());
    if (value.is_null()) return QString();
    return from_std(value.dump());
}

// The JSON object of a column; a text that is not one adds a problem and gives an empty object.
ordered_json object_of(const QString& text, const char* column, QStringList* problems) {
    // Blank or whitespace-only text is an empty object with no problem line, so a column never
    // filled is not reported as damaged.
    if (text.trimmed().isEmpty()) return EMPTY_OBJECT;
    const auto parsed = json_loads(text);
    if (parsed && parsed->is_object()) return *parsed;
    if (problems)
        *problems << QString::fromLatin1(column) +
                         QStringLiteral(" 不是有效的JSON对象，已按空值读取");
    return EMPTY_OBJECT;
}

// A later row with the same item name overwrites an earlier one, so the map keeps one amount per
// name; e.g. two rows "1、" holding 5.00 and 7.00 store only "7.00".
ordered_json plain_amounts(const QVector<ReportRow>& rows) {
    ordered_json map = ordered_json::object();
    for (const ReportRow& row : rows) map[to_std(row.item)] = to_std(row.amount);
    return map;
}

// Both sides share one map and calculated rows are left out; a name present on both sides keeps
// the expense side's count, since expense is written second.
ordered_json plain_receipts(const ReportForm& form) {
    ordered_json map = ordered_json::object();
    for (const QVector<ReportRow>* rows : {&form.income, &form.expense})
        for (const ReportRow& row : *rows)
            if (!row.calculated()) map[to_std(row.item)] = to_std(row.receipts);
    return map;
}

// Every field is stored as a string, including the category and calc keys from category_key and
// calc_key.
ordered_json rows_json(const QVector<ReportRow>& rows) {
    ordered_json list = ordered_json::array();
    for (const ReportRow& row : rows)
        list.push_back({{"item", to_std(row.item)},
                        {"category", to_std(category_key(row.category))},
                        {"calc", to_std(calc_key(row.calc))},
                        {"amount", to_std(row.amount)},
                        {"receipts", to_std(row.receipts)}});
    return list;
}

// The whole list is rejected when it is not an array or any element is not an object; a missing
// field reads as empty text and an unknown key as NONE.
std::optional<QVector<ReportRow>> rows_from(const ordered_json& list) {
    if (!list.is_array()) return std::nullopt;
    QVector<ReportRow> rows;
    for (const ordered_json& item : list) {
        if (!item.is_object()) return std::nullopt;
        ReportRow row;
        row.item = value_text(item.value("item", ordered_json()));
        row.category = category_from_key(value_text(item.value("category", ordered_json())));
        row.calc = calc_from_key(value_text(item.value("calc", ordered_json())));
        row.amount = value_text(item.value("amount", ordered_json()));
        row.receipts = value_text(item.value("receipts", ordered_json()));
        rows.push_back(row);
    }
    return rows;
}

// The rows of report_rows, when that text holds both sides.
std::optional<ReportForm> form_from_rows(const QString& text) {
    // Fails unless the text is a JSON object whose income and expense both read as row lists; an
    // empty list is accepted.
    const auto parsed = json_loads(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto income = rows_from(parsed->value("income", ordered_json()));
    auto expense = rows_from(parsed->value("expense", ordered_json()));
    if (!income || !expense) return std::nullopt;
    ReportForm form;
    form.income = *income;
    form.expense = *expense;
    return form;
}

// Every row whose item name is in a map takes that value, so all rows sharing a name get the same
// one; rows whose names are absent keep their default text.
void fill_by_name(QVector<ReportRow>& rows, const ordered_json& amounts,
                  const ordered_json& receipts) {
    for (ReportRow& row : rows) {
        const std::string key = to_std(row.item);
        if (auto it = amounts.find(key); it != amounts.end()) row.amount = value_text(*it);
        if (auto it = receipts.find(key); it != receipts.end()) row.receipts = value_text(*it);
    }
}

// A number is read through its JSON text (1234.5 gives "1234.5") and a string as it is; both go
// through parse_cents, and a missing or unreadable value counts as 0.
qint64 stored_cents(const ordered_json& map, const QString& item) {
    const auto it = map.find(to_std(item));
    if (it == map.end()) return 0;
    if (it->is_number()) return parse_cents(from_std(it->dump())).value_or(0);
    return parse_cents(value_text(*it)).value_or(0);
}

// Each missing column is added as TEXT under a quoted name and printed to the console; columns
// already present are left untouched.
void ensure_report_columns(SqliteConnection& conn) {
    const QStringList present = table_columns(conn, QStringLiteral("village_report"));
    for (const char* column :
         {"income_data", "expense_data", "receipt_counts", "report_rows", "auditor", "reporter",
          "cashier", "report_date", "title", "created_at", "updated_at"}) {
        const QString name = QString::fromLatin1(column);
        if (present.contains(name)) continue;
        conn.exec(QStringLiteral("ALTER TABLE village_report ADD COLUMN %1 TEXT")
                      .arg(quote_identifier(name)));
        console_print(QStringLiteral("[报账单保存] 自动添加缺失字段: ") + name);
    }
}
}  // namespace

// The plain maps come from the rows as they stand, so they include whatever the calculated rows
// held when the form was handed in.
ReportJson report_to_json(const ReportForm& form) {
    ReportJson json;
    json.income_data = json_dumps(plain_amounts(form.income));
    json.expense_data = json_dumps(plain_amounts(form.expense));
    json.receipt_counts = json_dumps(plain_receipts(form));
    json.report_rows = json_dumps({{"version", ROWS_LAYOUT_VERSION},
                                   {"income", rows_json(form.income)},
                                   {"expense", rows_json(form.expense)}});
    return json;
}

ReportForm report_from_json(const ReportJson& json, QStringList* problems) {
    // Each plain column is parsed on its own and adds its own problem line when unreadable.
    const ordered_json income = object_of(json.income_data, "income_data", problems);
    const ordered_json expense = object_of(json.expense_data, "expense_data", problems);
    const ordered_json receipts = object_of(json.receipt_counts, "receipt_counts", problems);
    ReportForm form;
    const auto rows = form_from_rows(json.report_rows);
    // The rows are trusted only while the plain layout is the one they were saved with: a copy
    // that knows only the plain layout may have changed the report since.
    if (rows && plain_amounts(rows->income) == income && plain_amounts(rows->expense) == expense &&
        plain_receipts(*rows) == receipts) {
        // Taking the stored rows keeps added, renamed and same-name rows in their saved order.
        form = *rows;
    } else {
        // In this fallback, rows added or renamed in report_rows are lost, and rows sharing a name
        // all receive that name's single value.
        form = default_report_form();
        fill_by_name(form.income, income, receipts);
        fill_by_name(form.expense, expense, receipts);
    }
    // Recalculating after both paths means the form never shows the stored results of calculated
    // rows.
    recalculate(form);
    return form;
}

// Only the plain columns are read here, with problems discarded; report_rows is not consulted for
// the list.
QVector<ReportSummary> list_reports(SqliteConnection& conn) {
    QVector<ReportSummary> reports;
    for (const DbRow& row : conn.query(QStringLiteral(
             "SELECT id, report_date, income_data, expense_data, created_at FROM village_report "
             "ORDER BY id DESC"))) {
        const ordered_json income = object_of(row.text(2), "income_data", nullptr);
        const ordered_json expense = object_of(row.text(3), "expense_data", nullptr);
        // The balance is looked up by name in the expense column's map; any sum that is missing or
        // unreadable gives 0 cents.
        reports.push_back({row[0].toLongLong(), row.text(1),
                           stored_cents(income, INCOME_TOTAL_ITEM),
                           stored_cents(expense, EXPENSE_TOTAL_ITEM),
                           stored_cents(expense, BANK_BALANCE_ITEM), row.text(4)});
    }
    return reports;
}

std::optional<ReportForm> load_report(SqliteConnection& conn, qint64 id, QStringList* problems) {
    // report_rows can be absent from a table no save has extended yet, so NULL is selected in its
    // place to keep the query valid, and the form then comes from the plain layout.
    const QStringList columns = table_columns(conn, QStringLiteral("village_report"));
    const QString rows_column = columns.contains(QStringLiteral("report_rows"))
                                    ? QStringLiteral("report_rows")
                                    : QStringLiteral("NULL");
    const auto row = conn.query_one(
        QStringLiteral("SELECT report_date, auditor, reporter, cashier, income_data, "
                       "expense_data, receipt_counts, %1 FROM village_report WHERE id = ?")
            .arg(rows_column),
        {id});
    if (!row) return std::nullopt;
    ReportForm form =
        report_from_json({row->text(4), row->text(5), row->text(6), row->text(7)}, problems);
    // The header fields are set after report_from_json, which builds only the rows.
    form.report_date = row->text(0);
    form.auditor = row->text(1);
    form.reporter = row->text(2);
    form.cashier = row->text(3);
    return form;
}

qint64 save_report(SqliteConnection& conn, std::optional<qint64> id, const ReportForm& form) {
    // commit is reached only after the column check and the write have both succeeded.
    DbTransaction tx(conn);
    ensure_report_columns(conn);
    const ReportJson json = report_to_json(form);
    // One stamp serves as updated_at and, for a new report, also as created_at.
    const QString now = get_sync_stamp();
    // The order matches the placeholders of both statements; the UPDATE appends the id for its
    // WHERE, the INSERT appends now again for created_at.
    const QVariantList values{form.report_date,    QStringLiteral("村财务报帐单"),
                              json.income_data,    json.expense_data,
                              json.receipt_counts, json.report_rows,
                              form.auditor,        form.reporter,
                              form.cashier,        now};
    if (id) {
        conn.exec(QStringLiteral("UPDATE village_report SET report_date=?, title=?, income_data=?, "
                                 "expense_data=?, receipt_counts=?, report_rows=?, auditor=?, "
                                 "reporter=?, cashier=?, updated_at=? WHERE id=?"),
                  values + QVariantList{*id});
        // No changed row means no report has that id, so the save throws instead of reporting
        // success.
        if (conn.changes() == 0) throw DbError(QStringLiteral("报账单已不存在（可能已被删除）"));
    } else {
        conn.exec(QStringLiteral("INSERT INTO village_report (report_date, title, income_data, "
                                 "expense_data, receipt_counts, report_rows, auditor, reporter, "
                                 "cashier, updated_at, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  values + QVariantList{now});
        // A new report's id is taken from the insert and returned.
        id = conn.last_insert_id();
    }
    tx.commit();
    return *id;
}

void delete_report(SqliteConnection& conn, qint64 id) {
    conn.exec(QStringLiteral("DELETE FROM village_report WHERE id = ?"), {id});
}
