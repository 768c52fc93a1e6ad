# Prints what python-docx reads from a filled form, as JSON: the body paragraphs, every table's
# rows of cell texts (a merged cell repeated as python-docx gives it) and the page header.
import json, sys
from docx import Document

doc = Document(sys.argv[1])
print(json.dumps({
    "paragraphs": [p.text for p in doc.paragraphs],
    "tables": [[[c.text for c in row.cells] for row in t.rows] for t in doc.tables],
    "header": doc.sections[0].header.paragraphs[0].text,
}, ensure_ascii=False))
