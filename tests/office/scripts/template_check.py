# Compares a filled workbook with its template: prints JSON with the parts whose bytes differ,
# the calcPr of the workbook, whether every row's cells are in order, openpyxl's values and the
# fill colour of the filled cells. Arguments: TEMPLATE FILLED.
import sys, json, re, zipfile, openpyxl
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
changed = sorted(n for n in a.namelist() if n in b.namelist() and a.read(n) != b.read(n))
missing = sorted(set(a.namelist()) ^ set(b.namelist()))
workbook = b.read("xl/workbook.xml").decode()
calc = re.search(r"<calcPr[^>]*>", workbook)
ordered = True
from openpyxl.utils import column_index_from_string
sheet = b.read("xl/worksheets/sheet1.xml").decode()
last_row = 0
for row in re.finditer(r'<row r="(\d+)"[^>]*?(?:/>|>(.*?)</row>)', sheet, re.S):
    r = int(row.group(1))
    ordered &= r > last_row
    last_row = r
    cols = [column_index_from_string(m) for m in re.findall(r'<c r="([A-Z]+)\d+"', row.group(2) or "")]
    ordered &= cols == sorted(set(cols))
# Read-only mode trusts the recorded used range: the cells written below it must still show.
ro = openpyxl.load_workbook(sys.argv[2], read_only=True)
ro_rows = list(ro["报账单"].iter_rows(values_only=True))
ro_c50 = ro_rows[49][2] if len(ro_rows) >= 50 and len(ro_rows[49]) > 2 else None
wb = openpyxl.load_workbook(sys.argv[2])
ws = wb["报账单"]
out = {
    "changed": changed, "missing": missing, "calc": calc.group(0) if calc else "",
    "ordered": ordered,
    "values": {ref: ws[ref].value for ref in ["A1", "A4", "C4", "C5", "C6", "D6", "E4", "B4", "A42", "C50"]},
    "fills": {ref: ws[ref].fill.fgColor.rgb for ref in ["C4", "C5"]},
    "formats": {ref: ws[ref].number_format for ref in ["C4"]},
    "merged": [str(r) for r in ws.merged_cells.ranges],
    "other": wb["说明"]["A1"].value,
    "read_only_c50": ro_c50,
    "types": b.read("[Content_Types].xml").decode(),
    "rels": b.read("xl/_rels/workbook.xml.rels").decode(),
}
print(json.dumps(out, ensure_ascii=False, default=str))
