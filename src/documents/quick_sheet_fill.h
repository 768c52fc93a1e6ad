#pragma once
// The chat's quick filling of a blank spreadsheet form from the residents register: it finds
// the header row and the name column, maps the header texts to resident fields and writes each
// listed person's values into that person's row of a copy. The form itself is never changed.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct QuickHeader {
    int row = -1;          // 0-based; -1 when no row qualifies
    int name_column = -1;  // 0-based
};
// Rows 1 to 10: a cell naming the person (姓名, 户主姓名, 领款人 …) is the row's name column (the
// last such cell) and scores 1; a cell naming an ID, bank, phone, gender or address column
// scores 1 (one cell may score both). The first row with a name column and a score of 2 wins.
QuickHeader find_quick_header(const QList<QStringList>& rows);

// The resident column a header text is filled from; empty when none.
QString quick_header_column(const QString& header);

struct QuickSheetFill {
    bool ok = false;
    QString error;  // when not ok; empty when no header row was found
    int header_row = -1;   // 0-based
    int name_column = -1;  // 0-based
    int mapped_fields = 0;
    int filled = 0;
    QStringList not_found;
    int skipped = 0;
};

// Fills the active sheet of the workbook at `path` (an .xlsx file; anything else fails with
// the reader's message) into `output_path`.
QuickSheetFill quick_fill_sheet(const QString& path, const QString& output_path);

// The chat's texts.
QString quick_fill_no_header_text();
QString quick_fill_header_text(const QuickSheetFill& fill);
QString quick_fill_mapping_text(const QuickSheetFill& fill);
QString quick_fill_done_text(const QString& file_name, const QuickSheetFill& fill);
