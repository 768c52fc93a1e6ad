# Prints what python-docx reads from an issued certificate: body paragraph texts, the runs of
# each paragraph, the table cell texts and the header text, as JSON. Argument: FILE.
import sys, json
from docx import Document
doc = Document(sys.argv[1])
print(json.dumps({
    "paragraphs": [p.text for p in doc.paragraphs],
    "runs": [[{"text": r.text, "bold": bool(r.bold)} for r in p.runs] for p in doc.paragraphs],
    "cells": [[[c.text for c in row.cells] for row in t.rows] for t in doc.tables],
    "header": doc.sections[0].header.paragraphs[0].text,
}, ensure_ascii=False))
