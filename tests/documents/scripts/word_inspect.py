# What python-docx reads from a filled form, as JSON: body paragraphs, every top-level table as
# rows of cell texts, the texts of tables nested in cells and the first page header. Argument:
# FILE.
import json, sys
from docx import Document

doc = Document(sys.argv[1])
nested = []
tables = []
for table in doc.tables:
    rows = []
    for row in table.rows:
        rows.append([cell.text for cell in row.cells])
        for cell in row.cells:
            for inner in cell.tables:
                nested.extend(c.text for r in inner.rows for c in r.cells)
    tables.append(rows)
print(json.dumps({"paragraphs": [p.text for p in doc.paragraphs], "tables": tables,
                  "nested": nested, "header": doc.sections[0].header.paragraphs[0].text},
                 ensure_ascii=False))
