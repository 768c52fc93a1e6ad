#pragma once
// The chat's quick filling of a Word form: person tables from the residents by the names they
// hold, and "{{name}}" placeholders from one resident, through the template filler's Word
// filling, into a copy beside the form.

#include "documents/template_filler.h"

#include <QString>
#include <QStringList>
#include <optional>

// What a form offers to fill.
struct WordFormShape {
    QString error;  // the form cannot be read
    QStringList placeholders;  // distinct names between double braces
    // A table whose first row has a cell with 姓名, 名字 or 领款人, or with a row whose first
    // cell has 姓名 or 名字.
    bool has_name_table = false;
    bool fillable() const { return !placeholders.isEmpty() || has_name_table; }
};
WordFormShape read_word_form_shape(const QString& path);

// The resident fields of the first resident of exactly this name; nullopt when there is none
// or the register cannot be read.
std::optional<DataRecord> resident_fill_record(const QString& name);

struct QuickWordFill {
    bool ok = false;
    QString error;
    bool has_name_table = false;
    int placeholders_replaced = 0;  // distinct placeholder names given a value
};
// Fills the form into `output_path`; placeholders only when a record is given.
QuickWordFill quick_fill_word(const QString& path, const QString& output_path,
                              const WordFormShape& shape, const std::optional<DataRecord>& record);

// The chat's texts.
QString quick_word_nothing_text();
QString quick_word_done_text(const QString& file_name, const QuickWordFill& fill);
