// libxlsxwriter, opened on first use (see lazy_library.h).
#include "platform/lazy_library.h"

#include <xlsxwriter.h>

// Binds HLT_FORWARD to libxlsxwriter's file name. Each line below redeclares one function from
// xlsxwriter.h with that header's exact types, such as lxw_row_t, lxw_col_t and lxw_color_t. A
// parameter list that drifts from the header therefore fails to compile instead of calling the
// library with the wrong argument layout.
#define XLSX_FORWARD(result, name, params, args) \
    HLT_FORWARD(HLT_SONAME_XLSXWRITER, result, name, params, args)

// Only the functions listed here are usable by the workbook code, because the library itself is
// not linked. Adding a worksheet or format call means adding a line with the header's parameter
// list and the matching argument list, in the same order. Nothing is loaded until the first of
// these functions runs. If the library or the symbol cannot be found, that first call throws
// std::runtime_error, so a machine without the library fails at that call rather than at start-up.
XLSX_FORWARD(lxw_workbook*, workbook_new_opt, (const char* filename, lxw_workbook_options* options),
             (filename, options))
XLSX_FORWARD(lxw_worksheet*, workbook_add_worksheet, (lxw_workbook * workbook, const char* name),
             (workbook, name))
XLSX_FORWARD(lxw_format*, workbook_add_format, (lxw_workbook * workbook), (workbook))
XLSX_FORWARD(lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
XLSX_FORWARD(char*, lxw_strerror, (lxw_error error), (error))
XLSX_FORWARD(void, format_set_align, (lxw_format * format, uint8_t alignment), (format, alignment))
XLSX_FORWARD(void, format_set_bg_color, (lxw_format * format, lxw_color_t color), (format, color))
XLSX_FORWARD(void, format_set_bold, (lxw_format * format), (format))
XLSX_FORWARD(void, format_set_border, (lxw_format * format, uint8_t style), (format, style))
XLSX_FORWARD(void, format_set_font_color, (lxw_format * format, lxw_color_t color), (format, color))
XLSX_FORWARD(void, format_set_font_size, (lxw_format * format, double size), (format, size))
XLSX_FORWARD(void, format_set_italic, (lxw_format * format), (format))
XLSX_FORWARD(void, format_set_pattern, (lxw_format * format, uint8_t index), (format, index))
XLSX_FORWARD(void, format_set_text_wrap, (lxw_format * format), (format))
XLSX_FORWARD(void, format_set_underline, (lxw_format * format, uint8_t style), (format, style))
XLSX_FORWARD(void, worksheet_activate, (lxw_worksheet * worksheet), (worksheet))
XLSX_FORWARD(lxw_error, worksheet_merge_range,
             (lxw_worksheet * worksheet, lxw_row_t first_row, lxw_col_t first_col,
              lxw_row_t last_row, lxw_col_t last_col, const char* string, lxw_format* format),
             (worksheet, first_row, first_col, last_row, last_col, string, format))
XLSX_FORWARD(lxw_error, worksheet_set_column,
             (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col, double width,
              lxw_format* format),
             (worksheet, first_col, last_col, width, format))
XLSX_FORWARD(lxw_error, worksheet_set_row,
             (lxw_worksheet * worksheet, lxw_row_t row, double height, lxw_format* format),
             (worksheet, row, height, format))
XLSX_FORWARD(lxw_error, worksheet_write_blank,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_format* format),
             (worksheet, row, col, format))
XLSX_FORWARD(lxw_error, worksheet_write_number,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number,
              lxw_format* format),
             (worksheet, row, col, number, format))
XLSX_FORWARD(lxw_error, worksheet_write_string,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* string,
              lxw_format* format),
             (worksheet, row, col, string, format))
XLSX_FORWARD(lxw_error, worksheet_write_url_opt,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* url,
              lxw_format* format, const char* string, const char* tooltip),
             (worksheet, row, col, url, format, string, tooltip))
