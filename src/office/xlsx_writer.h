#pragma once
// New xlsx workbooks (libxlsxwriter behind this class): text and number cells, formats, column
// widths, row heights, merged ranges, links. Rows and columns are 0-based. A failing call is
// remembered and reported by save(); the target file appears only when save() succeeds.

#include <QString>
#include <memory>

struct XlsxFormat {
    enum class HAlign { DEFAULT, LEFT, CENTER, RIGHT };
    enum class VAlign { DEFAULT, TOP, CENTER, BOTTOM };
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool wrap = false;
    bool border = false;   // thin border on all four sides
    double font_size = 0;  // points; 0 keeps the default (11)
    QString font_color;    // "RRGGBB" or "#RRGGBB"; empty keeps the default
    QString fill_color;    // solid fill
    HAlign h_align = HAlign::DEFAULT;
    VAlign v_align = VAlign::DEFAULT;
};

class XlsxWriter {
public:
    // Longest sheet name Excel accepts.
    static constexpr int MAX_SHEET_NAME = 31;

    // rows_in_order: the caller writes each sheet row by row, top to bottom, so cells need not
    // be kept in memory (large exports). Merges and formats still work; a row's height must
    // then be set before its cells are written.
    explicit XlsxWriter(const QString& path, bool rows_in_order = false);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Adds a sheet and returns its index. The name is cut to 31 characters and characters
    // Excel forbids ([ ] : * ? / \) become "_"; a repeated name is an error.
    int add_sheet(const QString& name);
    int add_format(const XlsxFormat& format);  // returns a format id for the calls below

    // Most UTF-16 units Excel keeps in a cell.
    static constexpr int MAX_CELL_TEXT = 32767;

    // Text beyond MAX_CELL_TEXT is cut on a character boundary; false when the text was cut.
    bool write_text(int sheet, int row, int column, const QString& text, int format = -1);
    void write_number(int sheet, int row, int column, double value, int format = -1);
    // A link cell; an empty text shows the target. Local files are given as absolute paths.
    void write_link(int sheet, int row, int column, const QString& target, const QString& text,
                    int format = -1);
    void merge(int sheet, int first_row, int first_column, int last_row, int last_column,
               const QString& text, int format = -1);
    void set_column_width(int sheet, int first_column, int last_column, double width);
    void set_row_height(int sheet, int row, double height);
    void set_active_sheet(int sheet);

    bool save(QString* error);
    // The first error so far (empty when none).
    QString error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
