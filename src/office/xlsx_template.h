#pragma once
// Fills an existing workbook (a form from elsewhere): reads cells by the usual text rules and
// writes text or numbers into cells of one sheet, keeping each cell's style. Every part of the
// file that was not written keeps its bytes; the workbook is marked so that Excel and
// LibreOffice recalculate formulas when it is opened. Rows and columns are 0-based.

#include "office/table_rows.h"

#include <QString>
#include <memory>
#include <optional>

class XlsxTemplate {
public:
    XlsxTemplate();
    ~XlsxTemplate();
    XlsxTemplate(const XlsxTemplate&) = delete;
    XlsxTemplate& operator=(const XlsxTemplate&) = delete;

    bool open(const QString& path, QString* error);

    QStringList sheet_names() const;
    int active_sheet() const;
    int sheet_index(const QString& name) const;

    // The sheet as text (values written so far included).
    std::optional<TableRows> rows(int sheet, QString* error);
    // Writes replace the cell's value (and any formula in it); the cell keeps its style.
    bool set_text(int sheet, int row, int column, const QString& text, QString* error = nullptr);
    bool set_number(int sheet, int row, int column, double value, QString* error = nullptr);

    // Writes the filled copy; the opened file itself is never changed.
    bool save(const QString& path, QString* error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
