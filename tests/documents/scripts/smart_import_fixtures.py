#!/usr/bin/python3
"""Files for the smart import tests, written by the programs clerks' files come from:
   smart_import_fixtures.py KIND PATH"""
import sys

HEADER = ["姓名", "身份证号", "入党时间", "联系电话"]
ROWS = [["张三", "11010519491231002X", "1975-07-01", "13800000001"],
        ["李四", "440304198506151237", "2001-07-01", "13800000002"]]


def openpyxl_book(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "党员"
    ws.append(HEADER)
    for row in ROWS:
        ws.append(row)
    ws.append([None, None, None, None])  # a blank row is no data row
    ws.append(["王五", 440304198506151237, None, 13800000003])  # numbers typed as numbers
    wb.save(path)


def xlsxwriter_book(path):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("名单")
    for c, text in enumerate(HEADER):
        ws.write_string(0, c, text)
    for r, row in enumerate(ROWS, start=1):
        for c, text in enumerate(row):
            ws.write_string(r, c, text)
    wb.close()


def titled_book(path):
    """A title row above the header, as many registers are printed."""
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(["2024年党员花名册"])
    ws.merge_cells("A1:D1")
    ws.append(HEADER)
    for row in ROWS:
        ws.append(row)
    wb.save(path)


def header_only(path):
    import openpyxl
    wb = openpyxl.Workbook()
    wb.active.append(HEADER)
    wb.save(path)


def word_tables(path):
    """The first table has a merged title cell and a nested table; an empty table follows."""
    import docx
    d = docx.Document()
    d.add_paragraph("党员信息登记表")
    t = d.add_table(rows=1 + len(ROWS), cols=len(HEADER))
    for c, text in enumerate(HEADER):
        t.cell(0, c).text = text
    for r, row in enumerate(ROWS, start=1):
        for c, text in enumerate(row):
            t.cell(r, c).text = text
    merged = t.add_row()
    merged.cells[0].merge(merged.cells[3])
    merged.cells[0].text = "备注：以上信息已核实"
    nested = t.cell(1, 2).add_table(rows=1, cols=1)
    nested.cell(0, 0).text = "内嵌"
    d.add_table(rows=0, cols=2)
    d.save(path)


def word_empty_first(path):
    import docx
    d = docx.Document()
    d.add_table(rows=0, cols=3)
    t = d.add_table(rows=2, cols=2)
    t.cell(0, 0).text = "姓名"
    t.cell(1, 0).text = "张三"
    d.save(path)


def word_no_table(path):
    import docx
    d = docx.Document()
    d.add_paragraph("只有文字，没有表格")
    d.save(path)


def word_text(path):
    import docx
    d = docx.Document()
    d.add_paragraph("低保申请须知")
    d.add_paragraph("  ")
    t = d.add_table(rows=1, cols=3)
    t.cell(0, 0).text = " 姓名 "
    t.cell(0, 2).text = "张三"
    d.save(path)


KINDS = {"openpyxl": openpyxl_book, "xlsxwriter": xlsxwriter_book, "titled": titled_book,
         "header_only": header_only, "word_tables": word_tables,
         "word_empty_first": word_empty_first, "word_no_table": word_no_table,
         "word_text": word_text}

if __name__ == "__main__":
    KINDS[sys.argv[1]](sys.argv[2])
