#pragma once
// Any table file by its extension: CSV, xlsx, xls, or the first table of a docx; and the
// plain text of the document kinds the assistant accepts.

#include "office/table_rows.h"
#include "office/text_row.h"

#include <QString>
#include <functional>
#include <optional>

// The sheet name applies to workbooks; empty means the active sheet (the first for .xls).
// note, when given, receives what the reader could not read (formula cells of .xls files).
std::optional<TableRows> read_table_file(const QString& path, const QString& sheet_name,
                                         QString* error, QString* note = nullptr);

// The same rows handed over one by one, as UTF-8 cell texts valid during the call: a CSV file or
// a workbook's sheet is never held whole (its rows are given as they are read, a sheet's
// without turning each cell into a Qt string); the other kinds are read first. On failure rows
// may have been given already.
using TableRowSink = std::function<void(const TextRow& row)>;
bool read_table_file_rows(const QString& path, const QString& sheet_name, QString* error,
                          QString* note, const TableRowSink& sink);

// Plain text of a txt, md, csv, docx, doc, xlsx, xls or pdf file, as blocks in document order:
// a text file (UTF-8 or GB18030, see office/text_decoding.h) is one block; a CSV file one block
// of its rows' non-empty cells joined with " | ", a line per row; a workbook one block with a
// line "【工作表：name】" per sheet followed by its rows the same way; a docx a block per
// non-blank paragraph, then one per table row (a doc through its converted copy, see
// platform/doc_conversion.h); a pdf a block per page with text.
std::optional<QStringList> read_text_blocks(const QString& path, QString* error);
// The blocks joined with line breaks.
std::optional<QString> read_text_file(const QString& path, QString* error);
