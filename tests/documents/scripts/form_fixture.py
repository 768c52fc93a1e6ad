# Writes a Word form with python-docx from a JSON description on stdin. Argument: OUT.
# The description is a list of blocks:
#   {"p": "text"} or {"p": ["run", "run", ...]}   a body paragraph (runs kept apart)
#   {"table": [[cell, ...], ...],                  a table (rows of cell texts; [] for none)
#    "merge": [[r1, c1, r2, c2], ...],             cells merged (python-docx's Cell.merge)
#    "nested": [row, col]}                          a small table inside that cell
#   {"header": "text"}                              the first section's page header
import json, sys
from docx import Document

doc = Document()
for block in json.load(sys.stdin):
    if "p" in block:
        runs = block["p"] if isinstance(block["p"], list) else [block["p"]]
        paragraph = doc.add_paragraph()
        for text in runs:
            paragraph.add_run(text)
    elif "table" in block:
        rows = block["table"]
        cols = max((len(r) for r in rows), default=3)
        table = doc.add_table(rows=len(rows), cols=cols)
        table.style = "Table Grid"
        for r, cells in enumerate(rows):
            for c, text in enumerate(cells):
                table.cell(r, c).text = text
        for r1, c1, r2, c2 in block.get("merge", []):
            table.cell(r1, c1).merge(table.cell(r2, c2))
        if "nested" in block:
            r, c = block["nested"]
            inner = table.cell(r, c).add_table(rows=1, cols=2)
            inner.cell(0, 0).text = "内嵌"
            inner.cell(0, 1).text = "表格"
    elif "header" in block:
        doc.sections[0].header.paragraphs[0].text = block["header"]
doc.save(sys.argv[1])
