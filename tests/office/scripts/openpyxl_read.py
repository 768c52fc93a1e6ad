# Prints a sheet as openpyxl reads it (cached values), as text by our rules: None -> "",
# str() of values, rows trimmed of trailing empty cells. Arguments: FILE [SHEET].
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
ws = wb[sys.argv[2]] if len(sys.argv) > 2 else wb.active
rows = []
for row in ws.iter_rows(values_only=True):
    cells = ["" if v is None else str(v) for v in row]
    while cells and cells[-1] == "":
        cells.pop()
    rows.append(cells)
while rows and not rows[-1]:
    rows.pop()
print(json.dumps(rows, ensure_ascii=False))
