# What openpyxl reads from a filled workbook, as JSON: every sheet's values (row lists, None as
# null), the active sheet's merged ranges, and the number format and fill of cell C4.
# Argument: FILE.
import json, sys
from openpyxl import load_workbook

book = load_workbook(sys.argv[1])
out = {"active": book.active.title, "sheets": {}}
for sheet in book.worksheets:
    out["sheets"][sheet.title] = [list(row) for row in sheet.iter_rows(values_only=True)]
active = book.active
out["merged"] = sorted(str(r) for r in active.merged_cells.ranges)
c4 = active["C4"]
out["c4_format"] = c4.number_format
out["c4_fill"] = c4.fill.fgColor.rgb
print(json.dumps(out, ensure_ascii=False, default=str))
