#pragma once
// The spreadsheet export of one report: a copy of the report template workbook with the entry
// amounts in column C (income) and H (expense) of the fixed rows and the three names in A42.

#include "core/op_result.h"
#include "finance/report_form.h"

#include <QString>

// The file name of the template, looked up in the data folder (an office's own form) before
// the program's resources (the form shipped with the program).
extern const QString REPORT_TEMPLATE_NAME;  // "报账单.xlsx"
QString report_template_path();

// The text of cell A42.
QString report_signature_line(const ReportForm& form);

// Fills a copy of `template_path` at `target`: on the active sheet, each listed item's amount
// (the first row of that name on its side) as a number when it reads as one, else as text;
// empty amounts and items the form no longer has leave their cells alone. Refuses to write over
// the template itself. The target appears only when the whole copy was written.
OpResult export_report(const ReportForm& form, const QString& template_path, const QString& target);
