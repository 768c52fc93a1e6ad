# Prints what openpyxl sees in a workbook we wrote: sheet names, the active sheet, and per sheet
# its cell values, merged ranges, column widths, row heights, links and the formats of the cells
# named on the command line as SHEET!CELL. Arguments: FILE [SHEET!CELL ...].
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "active": wb.active.title, "cells": {}, "formats": {}}
for ws in wb.worksheets:
    out["cells"][ws.title] = [["" if v is None else str(v) for v in row] for row in ws.iter_rows(values_only=True)]
    out.setdefault("merged", {})[ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    out.setdefault("widths", {})[ws.title] = {k: round(v.width, 2) for k, v in ws.column_dimensions.items() if v.width}
    out.setdefault("heights", {})[ws.title] = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
    out.setdefault("links", {})[ws.title] = {c.coordinate: c.hyperlink.target for row in ws.iter_rows() for c in row if c.hyperlink}
def color(c):
    return (c.rgb or "")[-6:] if c is not None and isinstance(c.rgb, str) else ""
for ref in sys.argv[2:]:
    sheet, cell = ref.split("!")
    c = wb[sheet][cell]
    out["formats"][ref] = {
        "bold": bool(c.font.b), "size": c.font.sz, "color": color(c.font.color),
        "underline": c.font.u or "", "fill": color(c.fill.fgColor) if c.fill.fill_type == "solid" else "",
        "h": c.alignment.horizontal or "", "v": c.alignment.vertical or "", "wrap": bool(c.alignment.wrap_text),
        "border": c.border.left.style or "",
    }
print(json.dumps(out, ensure_ascii=False))
