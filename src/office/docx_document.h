#pragma once
// Word (.docx) documents: reading paragraphs and tables, finding and replacing "{{name}}"
// placeholders (also when Word has split one over several runs), writing table cells and adding
// rows, and saving a copy that keeps every part we did not change. Tables are the top-level
// tables of the body in document order; rows and columns are 0-based, columns counted on the
// table grid (a cell spanning two grid columns answers for both).

#include "office/table_rows.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

struct DocxBlock {
    bool is_table = false;
    QString text;    // paragraph text (tabs and line breaks as \t and \n)
    int table = -1;  // table index for a table block
};

class DocxDocument {
public:
    DocxDocument();
    ~DocxDocument();
    DocxDocument(const DocxDocument&) = delete;
    DocxDocument& operator=(const DocxDocument&) = delete;

    bool open(const QString& path, QString* error);
    bool open_bytes(const QByteArray& data, QString* error);  // data must outlive the document

    // Body content in order: top-level paragraphs and tables.
    QList<DocxBlock> blocks() const;
    QStringList paragraphs() const;  // top-level body paragraphs
    // Every paragraph's text: the body with its tables (nested ones too) and, when asked,
    // headers and footers; the paragraphs replace_texts works on.
    QStringList all_paragraph_texts(bool headers_footers = true) const;
    int table_count() const;
    int row_count(int table) const;
    int column_count(int table, int row) const;  // grid columns of the row
    // A cell's text: its paragraphs joined with "\n" (not trimmed); empty when out of range.
    QString cell_text(int table, int row, int column) const;
    // Whether the cell at a grid position continues a vertical merge from the row above (its
    // text and writes are those of the merge's top cell).
    bool continues_merge(int table, int row, int column) const;
    // The whole table, one text per grid column.
    TableRows table_rows(int table) const;

    // Distinct trimmed names of "{{name}}" in order of first appearance: body paragraphs, then
    // table cells, then (when asked) headers and footers.
    QStringList placeholders(bool headers_footers = true) const;

    // Replaces each literal text (for example "{{姓名}}") by its value in every paragraph of the
    // body, its tables and, when asked, headers and footers. A text split over several runs is
    // replaced too; the value takes the formatting of the run where the text starts. Returns
    // the number of replacements.
    int replace_texts(const QList<QPair<QString, QString>>& replacements,
                      bool headers_footers = true);

    enum class CellWrite {
        KEEP_FIRST_RUN,  // runs emptied, the text goes into the first run (keeps its format)
        PLAIN,           // the cell's content becomes one plain paragraph with the text
    };
    bool set_cell_text(int table, int row, int column, const QString& text,
                       CellWrite mode = CellWrite::KEEP_FIRST_RUN);
    // Appends a copy of a row (its cells emptied, formats kept) at the end of the table.
    bool append_row_copy(int table, int source_row);

    bool save(const QString& path, QString* error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

enum class DocxAlign { LEFT, CENTER, RIGHT, JUSTIFY };
struct DocxTextStyle {
    bool bold = false;
    double size_pt = 0;  // 0 keeps the default
    QString color;       // "RRGGBB"
    DocxAlign align = DocxAlign::LEFT;
};

// A new document built paragraph by paragraph (the chat's export, the sample certificate).
class DocxBuilder {
public:
    using Align = DocxAlign;
    using TextStyle = DocxTextStyle;

    DocxBuilder();
    ~DocxBuilder();
    // Level 1-3 heading ("Heading 1" style).
    void add_heading(const QString& text, int level, const TextStyle& style = {});
    void add_paragraph(const QString& text, const TextStyle& style = {});
    // A table in the named style ("Table Grid"); the first row is the header.
    void add_table(const TableRows& rows, const QString& style_name, double header_size_pt,
                   double body_size_pt, bool header_bold = true);
    bool save(const QString& path, QString* error) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
