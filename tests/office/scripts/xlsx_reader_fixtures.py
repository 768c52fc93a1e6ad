# Makes the workbooks of tst_xlsx_reader in the folder given as the first argument.
import sys, os, datetime, zipfile
import openpyxl, xlsxwriter
from openpyxl.utils.datetime import CALENDAR_MAC_1904
d = sys.argv[1]

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "居民"
ws.append(["姓名", "身份证号", "小数", "整数", "日期", "大数"])
ws.append(["张三", 110101199001011234, 0.1, 42, datetime.datetime(2024, 1, 2, 3, 4, 5), 1e16])
ws.append(["李四", None, 1e-05, -7, datetime.date(2023, 5, 6), 123456789012])
ws.append([True, False, 3.0, None, datetime.time(12, 30), "尾"])
ws.merge_cells("A6:C6")
ws["A6"] = "合并"
ws2 = wb.create_sheet("第二页")
ws2["B2"] = "活动页"
wb.active = 1
wb.save(os.path.join(d, "openpyxl.xlsx"))

wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
wb.active["A1"] = datetime.datetime(2024, 1, 2, 6, 0, 0)
wb.save(os.path.join(d, "mac1904.xlsx"))

book = xlsxwriter.Workbook(os.path.join(d, "xlsxwriter.xlsx"))
sheet = book.add_worksheet("数据")
bold = book.add_format({"bold": True})
date = book.add_format({"num_format": "yyyy\"年\"m\"月\"d\"日\""})
sheet.write_string(0, 0, "共享文字")
sheet.write_string(1, 0, "共享文字")
sheet.write_rich_string(2, 0, "前", bold, "粗", "后")
sheet.write_formula(3, 0, "=1+2", None, 3)
sheet.write_formula(4, 0, '="a"&"b"', None, "ab")
sheet.write_formula(5, 0, "=1/0", None, "#DIV/0!")
sheet.write_boolean(6, 0, True)
sheet.write_datetime(7, 0, datetime.datetime(2020, 2, 29), date)
sheet.write_number(8, 0, 110101199001011234)
book.close()

def raw(name, sheet_xml, styles=None, workbook_extra="", sst=None, prefix=""):
    p = prefix
    ns = 'xmlns%s="http://schemas.openxmlformats.org/spreadsheetml/2006/main"' % (":" + p[:-1] if p else "")
    with zipfile.ZipFile(os.path.join(d, name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/></Relationships>')
        rels = '<Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/s.xml"/>'
        if styles:
            rels += '<Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
            z.writestr("xl/styles.xml", styles)
        if sst:
            rels += '<Relationship Id="rX" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>'
            z.writestr("xl/strings.xml", sst)
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % rels)
        z.writestr("xl/workbook.xml", '<%sworkbook %s xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">%s<%ssheets><%ssheet name="S" sheetId="1" r:id="rS"/></%ssheets></%sworkbook>' % (p, ns, workbook_extra, p, p, p, p))
        z.writestr("xl/worksheets/s.xml", '<%sworksheet %s><%ssheetData>%s</%ssheetData></%sworksheet>' % (p, ns, p, sheet_xml, p, p))

styles = ('<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<numFmts count="1"><numFmt numFmtId="180" formatCode="yyyy/mm/dd hh:mm"/></numFmts>'
          '<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="180"/><xf numFmtId="31"/><xf numFmtId="2"/></cellXfs></styleSheet>')
sst = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
       '<si><t>东京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></si>'
       '<si><r><t xml:space="preserve">甲 </t></r><r><rPr><b/></rPr><t>乙</t></r></si><si/></sst>')
raw("handmade.xlsx",
    '<x:row><x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c t="s"><x:v>2</x:v></x:c></x:row>'
    '<x:row r="3"><x:c r="B3" s="1"><x:v>45293.5</x:v></x:c><x:c s="2"><x:v>45293</x:v></x:c><x:c s="3"><x:v>2.50</x:v></x:c></x:row>'
    '<x:row><x:c t="d"><x:v>2024-03-04T05:06:07</x:v></x:c><x:c t="inlineStr"><x:is><x:t>&lt;a&amp;b&gt; &#x4E2D;</x:t></x:is></x:c>'
    '<x:c><x:v>1.1010119900101123E+17</x:v></x:c><x:c t="e"><x:v>#N/A</x:v></x:c><x:c t="n"/></x:row>',
    styles=styles, sst=sst, prefix="x:",
    workbook_extra='<x:bookViews><x:workbookView activeTab="0"/></x:bookViews>')
raw("unknown_type.xlsx", '<row><c r="A1" t="zz"><v>1</v></c></row>')
raw("bad_sst_index.xlsx", '<row><c r="A1" t="s"><v>5</v></c></row>')
raw("bad_ref.xlsx", '<row><c r="A99999999"><v>1</v></c></row>')
raw("malformed.xlsx", '<row><c r="A1"><v>1</v></row>')
with zipfile.ZipFile(os.path.join(d, "no_workbook.xlsx"), "w") as z:
    z.writestr("hello.txt", "hi")
open(os.path.join(d, "empty.xlsx"), "wb").close()
open(os.path.join(d, "text.xlsx"), "w").write("姓名,电话\n")
ole = bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 504 + "EncryptedPackage".encode("utf-16-le") + b"\0" * 100
open(os.path.join(d, "encrypted.xlsx"), "wb").write(ole)
open(os.path.join(d, "old.xlsx"), "wb").write(bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 600)
# A sheet part that inflates far past the reader's cap from a small file.
with zipfile.ZipFile(os.path.join(d, "bomb.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="s.xml"/></Relationships>')
    z.writestr("xl/workbook.xml", '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" r:id="rS"/></sheets></workbook>')
    with z.open("xl/s.xml", "w") as f:
        block = b" " * (1 << 20)
        for _ in range(300):
            f.write(block)

# A sheet longer than the reader's window (it is scanned piece by piece), rows listed out of
# order, and copies whose directory entries misstate the sheet: a wrong checksum, a size too
# small (the data outgrows the room made for it) and a size too large.
long_rows = ''.join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>第%d行%s</t></is></c><c r="B%d"><v>%d</v></c></row>'
                    % (i, i, i, 'x' * (i % 50), i, i * 7) for i in range(1, 3001))
raw("long.xlsx", long_rows)
raw("late_row.xlsx", '<row r="1"><c r="A1"><v>1</v></c></row><row r="3"><c r="A3"><v>3</v></c></row>'
    '<row r="2"><c r="B2"><v>2</v></c></row>')
# Items and cells longer than the reader's window, among thousands of short ones.
big_items = ''.join('<si><t>项目%d</t></si>' % i for i in range(6001))
big_sst = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">%s<si><t>%s尾</t></si></sst>'
           % (big_items, 's' * 300000))
big_rows = ''.join('<row r="%d"><c r="A%d" t="s"><v>%d</v></c>%s</row>'
                   % (i + 1, i + 1, i,
                      '<c r="B3001" t="s"><v>6001</v></c>' if i == 3000 else
                      '<c r="B3002" t="inlineStr"><is><t>%s&amp;</t></is></c>' % ('i' * 400000) if i == 3001 else
                      '<c r="B6001"><v>6000</v></c>' if i == 6000 else '')
                   for i in range(6001))
raw("big_cells.xlsx", big_rows, sst=big_sst)
# 20 MB of text in one cell, far past any real cell.
raw("endless_text.xlsx", '<row><c r="A1" t="inlineStr"><is><t>%s</t></is></c></row>' % ('x' * (20 << 20)))
raw("out_of_order.xlsx", '<row r="2"><c r="A2"><v>2</v></c></row><row r="1"><c r="A1"><v>1</v></c></row>'
    '<row r="3"><c r="A3"><v>3</v></c></row>')

def patch_sheet_entry(src, dst, change):
    import struct
    data = bytearray(open(src, "rb").read())
    name = b"xl/worksheets/s.xml"
    # (signature, offset of the name length, offset of the name, offset of the CRC)
    for sig, name_len_at, name_at, crc_at in ((b"PK\x03\x04", 26, 30, 14), (b"PK\x01\x02", 28, 46, 16)):
        i = data.find(sig)
        while i >= 0:
            n = struct.unpack_from("<H", data, i + name_len_at)[0]
            if data[i + name_at:i + name_at + n] == name:
                change(data, i + crc_at)  # CRC, compressed size, uncompressed size follow
            i = data.find(sig, i + 4)
    open(dst, "wb").write(data)

def scale_size(factor):
    def change(data, at):
        import struct
        size = struct.unpack_from("<I", data, at + 8)[0]
        struct.pack_into("<I", data, at + 8, int(size * factor))
    return change

def flip_crc(data, at):
    data[at] ^= 0xFF

patch_sheet_entry(os.path.join(d, "long.xlsx"), os.path.join(d, "bad_crc.xlsx"), flip_crc)
patch_sheet_entry(os.path.join(d, "long.xlsx"), os.path.join(d, "size_too_small.xlsx"), scale_size(0.3))
patch_sheet_entry(os.path.join(d, "long.xlsx"), os.path.join(d, "size_too_large.xlsx"), scale_size(3))

# The same cells without and with a namespace prefix on every element: the reader takes a
# shortcut for cells of the common unprefixed form, and the two must read alike.
cells = [
    '<{p}c r="A1" t="s"><{p}v>0</{p}v></{p}c>',
    '<{p}c r="B1" s="1"><{p}v>45293.5</{p}v></{p}c>',
    '<{p}c r="C1" t="inlineStr"><{p}is><{p}t>a b</{p}t></{p}is></{p}c>',
    '<{p}c r="D1" t="inlineStr"><{p}is><{p}t xml:space="preserve"> 前后 </{p}t></{p}is></{p}c>',
    '<{p}c r="E1"/><{p}c><{p}v>5</{p}v></{p}c>',
    "<{p}c r='G1' t='str'><{p}v>single quotes</{p}v></{p}c>",
    '<{p}c t="b" r="H1"><{p}v>1</{p}v></{p}c>',
    '<{p}c r="I1" t="b" t="str"><{p}v>1</{p}v></{p}c>',
    '<{p}c r="J1" t="str"><{p}v>1&amp;2</{p}v></{p}c>',
    '<{p}c r="K1"> <{p}v>7</{p}v> </{p}c>',
    '<{p}c r="L1"><{p}f>1+1</{p}f><{p}v>2</{p}v></{p}c>',
    '<{p}c r="M1" t="e"><{p}v>#N/A</{p}v></{p}c>',
    '<{p}c r="N1" cm="1" s="2"><{p}v>45293</{p}v></{p}c>',
    '<{p}c r="P1" t="inlineStr"><{p}is><{p}r><{p}t>甲</{p}t></{p}r><{p}r><{p}t>乙</{p}t></{p}r></{p}is></{p}c>',
    '<{p}c r="Q1" t="d"><{p}v>2024-03-04T05:06:07</{p}v></{p}c>',
    '<{p}c r="R1"><{p}v>1.1010119900101123E+17</{p}v></{p}c>',
    '<{p}c r="S1" t="inlineStr"><{p}v>not inline text</{p}v></{p}c>',
    '<{p}c  r="U1"   t="str"><{p}v>two blanks</{p}v></{p}c>',
    '<{p}c r="V1"\n t="str"><{p}v>new line</{p}v></{p}c>',
    '<{p}c r="W1" t="str"><{p}v>a>b</{p}v></{p}c>',
    '<{p}c r="X1" t="str"><{p}v><![CDATA[c<d]]></{p}v></{p}c>',
    '<{p}c r="Y1" s="x"><{p}v>8</{p}v></{p}c>',
    '<{p}c r="Z1" t="str"><{p}v></{p}v></{p}c>',
]
def cell_rows(p):
    first = '<{p}row r="1">'.format(p=p) + ''.join(c.format(p=p) for c in cells) + '</{p}row>'.format(p=p)
    second = '<{p}row><{p}c r="C2"><{p}v>9</{p}v></{p}c><{p}c t="str"><{p}v>next</{p}v></{p}c></{p}row>'.format(p=p)
    third = '<{p}row r="5"><{p}c t="s"><{p}v>1</{p}v></{p}c></{p}row>'.format(p=p)
    fourth = '<{p}row r="6">'.format(p=p) + ''.join('<{p}c t="s"><{p}v>{i}</{p}v></{p}c>'.format(p=p, i=i) for i in range(7)) + '</{p}row>'.format(p=p)
    return first + second + third + fourth
def strings(p):
    items = ['<{p}si><{p}t>东京</{p}t><{p}rPh sb="0" eb="2"><{p}t>トウキョウ</{p}t></{p}rPh></{p}si>',
             '<{p}si><{p}t xml:space="preserve"> 甲 </{p}t></{p}si>',
             '<{p}si><{p}t>a&amp;b</{p}t></{p}si>', '<{p}si/>', '<{p}si><{p}t></{p}t></{p}si>',
             '<{p}si><{p}r><{p}t>前</{p}t></{p}r><{p}r><{p}t>后</{p}t></{p}r></{p}si>',
             '<{p}si><{p}t>plain</{p}t></{p}si>']
    ns = 'xmlns%s="http://schemas.openxmlformats.org/spreadsheetml/2006/main"' % (":" + p[:-1] if p else "")
    return '<{p}sst {ns}>'.format(p=p, ns=ns) + ''.join(i.format(p=p) for i in items) + '</{p}sst>'.format(p=p)
raw("cells_plain.xlsx", cell_rows(""), styles=styles, sst=strings(""))
raw("cells_prefixed.xlsx", cell_rows("x:"), styles=styles, sst=strings("x:"), prefix="x:")
