# Makes a form workbook to fill (styles, merges, widths, a formula with its cached result, a
# chart, a second sheet) in the file given as the first argument.
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet("报账单")
other = book.add_worksheet("说明")
title = book.add_format({"bold": True, "font_size": 16, "align": "center"})
amount = book.add_format({"bg_color": "#FFF2CC", "border": 1, "num_format": "0.00"})
ws.merge_range("A1:H1", "村财务报帐单", title)
ws.set_column("A:A", 30)
ws.set_column("C:C", 12)
ws.write("A4", "一、上期银行存款金额")
ws.write_blank("C4", None, amount)
ws.write_blank("C5", None, amount)
ws.write("E4", "右侧")
ws.write_formula("C6", "=SUM(C4:C5)", amount, 0)
ws.write_formula("D6", "=C6*2", None, 0)
chart = book.add_chart({"type": "column"})
chart.add_series({"values": "=报账单!$C$4:$C$5"})
ws.insert_chart("J2", chart)
other.write("A1", "不要改动")
book.close()

# Excel's calculation chain (xlsxwriter writes none): added by hand as Excel would keep it.
import zipfile, shutil, os
src = sys.argv[1]
tmp = src + ".tmp"
with zipfile.ZipFile(src) as a, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as b:
    for item in a.infolist():
        data = a.read(item.filename)
        if item.filename == "[Content_Types].xml":
            data = data.replace(b"</Types>", b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
        if item.filename == "xl/_rels/workbook.xml.rels":
            data = data.replace(b"</Relationships>", b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
        b.writestr(item, data)
    b.writestr("xl/calcChain.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="C6" i="1"/><c r="D6"/></calcChain>')
os.replace(tmp, src)
